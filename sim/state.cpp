// The state file: the machine as a run left it, as JSON.
#include <nlohmann/json.hpp>

#include "sim/sim.h"

namespace sim {

namespace {

using nlohmann::ordered_json;

// Reads the BIOS data area through Machine::BdaWord: BDA_COM_WORDS words at BdaComOffset(i) and
// BDA_LPT_WORDS at BdaLptOffset(i), giving "com" and "lpt" arrays in index order.
ordered_json BdaJson(const Machine& m)
{
    ordered_json com = ordered_json::array(), lpt = ordered_json::array();
    for (int16_t i = 0; i < BDA_COM_WORDS; ++i)
        com.push_back(m.BdaWord(BdaComOffset(i)));
    for (int16_t i = 0; i < BDA_LPT_WORDS; ++i)
        lpt.push_back(m.BdaWord(BdaLptOffset(i)));
    return {{"com", com}, {"lpt", lpt}};
}

// The [[function]] entries in file order, then the dump functions the run
// wrote to in address order.
std::vector<const PciFunction*> ListedFunctions(const Machine& m)
{
    std::vector<const PciFunction*> list;
    for (const PciFunction& f : m.functions)
        list.push_back(&f);
    for (const PciFunction* f : m.WrittenDumpFunctions())
        list.push_back(f);
    return list;
}

// One object per function from ListedFunctions, in that order, with its address and all
// PCI_BAR_COUNT values of Bar(i), BAR 0 first.
ordered_json FunctionsJson(const Machine& m)
{
    ordered_json functions = ordered_json::array();
    for (const PciFunction* f : ListedFunctions(m)) {
        ordered_json bars = ordered_json::array();
        for (int i = 0; i < PCI_BAR_COUNT; ++i)
            bars.push_back(f->Bar(i));
        functions.push_back({{"address", f->Address()}, {"bars", bars}});
    }
    return functions;
}

// Every ECP block: those of the [[function]] entries in file order, then
// those of dump functions in address order.
ordered_json EcrJson(const Machine& m)
{
    // The dump functions here come from DumpFunctionsToKeep, while the "functions" array takes
    // them from WrittenDumpFunctions.
    std::vector<const PciFunction*> owners;
    for (const PciFunction& f : m.functions)
        owners.push_back(&f);
    for (const PciFunction* f : m.DumpFunctionsToKeep())
        owners.push_back(f);
    ordered_json ecr = ordered_json::array();
    for (const PciFunction* f : owners) {
        for (const Port& p : f->ports) {
            // A port whose model is no EcpModel gives null here and adds no entry.
            const EcpModel* e = p.As<EcpModel>();
            if (!e)
                continue;
            ecr.push_back({{"address", f->Address()},
                           {"bar", p.bar},
                           {"offset", p.offset},
                           {"value", e->ecr},
                           {"writes", e->ecr_writes}});
        }
    }
    return ecr;
}

}  // namespace

// ordered_json keeps keys in insertion order, so the file lists exit_status, bda, functions, ecr,
// pci_bios_calls, io and, when asked for, changes.
std::string StateJson(const Machine& m, int exit_status, bool with_changes)
{
    ordered_json state;
    state["exit_status"] = exit_status;
    state["bda"] = BdaJson(m);
    state["functions"] = FunctionsJson(m);
    state["ecr"] = EcrJson(m);
    // The run log is counted once; the same counters fill both the PCI BIOS entry and the I/O
    // entry.
    const Counters counters = CountCalls(m.log);
    state["pci_bios_calls"] = {{"present", counters.present},
                               {"read_byte", counters.read_byte},
                               {"write_byte", counters.write_byte}};
    state["io"] = {{"reads", counters.io_reads}, {"writes", counters.io_writes}};
    // Without with_changes the key is left out altogether, not set to null.
    if (with_changes)
        state["changes"] = ChangesJson(ChangeList(m));
    // Indented by two blanks per level, with a line end added after the closing brace.
    return state.dump(2) + "\n";
}

}  // namespace sim
