// PNG files for screenshots and golden-image comparisons.
#pragma once
#include <filesystem>
#include <string>

#include "gdi/surface.h"

namespace ce::gdi {

// Writes the surface (any depth) as an 8-bit RGB PNG.
bool writePng(const Surface& surface, const std::filesystem::path& path, std::string& error);
// The same PNG in memory.
bool encodePng(const Surface& surface, std::string& out, std::string& error);
// Reads any PNG into a 32-bit surface (alpha dropped).
bool readPng(const std::filesystem::path& path, Surface& out32, std::string& error);

}  // namespace ce::gdi
