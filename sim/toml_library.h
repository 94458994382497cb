// The TOML library (toml++), as every simulator file includes it: its
// declarations only. Its one compiled implementation is toml_library.cpp,
// where the library's own checks stay on in every build.
#ifndef TARVOKIN_SIM_TOML_LIBRARY_H
#define TARVOKIN_SIM_TOML_LIBRARY_H

#define TOML_HEADER_ONLY 0
#include <toml++/toml.h>

#endif
