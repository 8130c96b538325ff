// printf-style formatting into std::string; every report line is built with it.
#pragma once

#include <string>

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
