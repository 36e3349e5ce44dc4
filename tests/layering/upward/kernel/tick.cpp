// Returns a constant 1, from which gdiFill() makes 2.
int kernelTick() { return 1; }
