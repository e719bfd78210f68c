#pragma once

#include <string>

#include "harness/Image.h"

// Writes the image as an 8-bit RGB PNG; false when the file cannot be written.
bool SavePng(const CImage& image, const std::string& path);
