// A gdi header reaching up into the kernel: the check must name this file and this include.
#pragma once
#include "kernel/window.h"
