#pragma once

#include <string>

#include "harness/Image.h"

// Writes the image as an 8-bit RGB PNG; false when the file cannot be written.
bool SavePng(const CImage& image, const std::string& path);
// Reads an 8-bit RGB PNG into image; false when the file is missing or of another kind.
bool LoadPng(const std::string& path, CImage& image);
