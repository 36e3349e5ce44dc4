// A gdi that calls up into the kernel without including it: only the symbol check sees this.
int kernelTick();

int gdiFill() { return kernelTick() + 1; }
