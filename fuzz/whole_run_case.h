// The whole-run fuzz input: bytes that decode into a simulated PC, an
// installer command line and a custom base file, and back.
//
// The bytes are read from the front in fixed-size records, so a changed byte
// changes one field of the machine and a shorter input only loses what came
// last (missing bytes read 0):
//   header      PCI BIOS kind, version, last bus, base file present
//   functions   count, then per function a fixed record (address, identity,
//               subsystem, header, interrupt, BARs, faults, ports)
//   BIOS data   seven COM and LPT words
//   words       eight command-line word slots
//   tail        raw words (blank-separated) up to a NUL, then the base file
#ifndef TARVOKIN_FUZZ_WHOLE_RUN_CASE_H
#define TARVOKIN_FUZZ_WHOLE_RUN_CASE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/sim.h"

namespace fuzz {

// At most this many functions: enough for four card functions (the custom
// base file's rows) and one more.
inline constexpr int kMaxFunctions = 5;
inline constexpr int kMaxPorts = 6;
inline constexpr int kWordSlots = 8;

struct WholeRunCase {
    sim::Machine machine;
    std::vector<std::string> words;
    std::optional<std::string> base_file;  // vlconfig.cfg; none = absent
};

WholeRunCase DecodeWholeRun(const uint8_t* data, size_t size);

// Bytes that decode into `machine` (its functions up to kMaxFunctions, their
// ports up to kMaxPorts), `words` and the base file: the seeds made from the
// golden cases.
std::vector<uint8_t> EncodeWholeRun(const sim::Machine& machine,
                                    const std::vector<std::string>& words,
                                    const std::optional<std::string>& base_file);

}  // namespace fuzz

#endif
