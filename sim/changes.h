// What a run changed on the PC: BARs, BIOS data area words and ECRs, in the
// order the changes happened, as the run log tells them.
#ifndef TARVOKIN_SIM_CHANGES_H
#define TARVOKIN_SIM_CHANGES_H

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace sim {

struct Change {
    enum class What { kBar, kBda, kEcr };
    What what = What::kBar;
    std::string address;  // function, "bb:dd.f" (BAR, ECR)
    int bar = 0;          // BAR number (BAR, ECR)
    uint16_t offset = 0;  // ECR: offset of the ECP block in its BAR window; BDA: word offset
    uint32_t old_value = 0;
    uint32_t new_value = 0;
    std::string answers;  // BAR: what now answers behind it ("UART", ...)
    uint16_t port = 0;    // ECR: the I/O address it was written at
};

struct Machine;

// The run's changes, read from `machine.log`. Consecutive writes to one
// register make one change, from the value before the first to the value
// after the last; writes that end where they started are no change.
std::vector<Change> ChangeList(const Machine& machine);

// The summary --changes prints: BARs, then BIOS data area words, then ECRs,
// each in the order they happened; "no change" when there is none.
std::string ChangesText(const std::vector<Change>& changes);
// The `changes` list of the state file.
nlohmann::ordered_json ChangesJson(const std::vector<Change>& changes);

}  // namespace sim

#endif
