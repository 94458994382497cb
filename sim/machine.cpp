// Machine model: configuration space lookup by address, the BIOS data area
// image, and I/O decoding through the functions' BARs to the port devices.
// Lookups take constant time: an index by PCI address and an I/O decoder
// that follows every BAR change.
#include <algorithm>
#include <cstdio>

#include "pci/pci_bridge.h"
#include "sim/sim.h"

namespace sim {

namespace {

std::string FormatError(const std::string& file, int line, const std::string& message)
{
    if (line > 0)
        return file + ":" + std::to_string(line) + ": " + message;
    return file + ": " + message;
}

constexpr size_t kIoPorts = IO_SPACE_END;

// The first port of a device's window as a BAR value places it; false while
// the BAR does not decode I/O.
bool WindowStart(uint32_t bar_value, uint16_t offset, uint32_t* first)
{
    if (!PciBarIsDecodedIo(bar_value))
        return false;
    *first = PciIoBarWindow(bar_value) + offset;
    return true;
}

int BarOf(int offset)
{
    return (offset - PCI_CFG_BASE_ADDRESS_0) / PCI_BAR_SIZE;
}

bool IsBarByte(int offset)
{
    return offset >= PCI_CFG_BASE_ADDRESS_0 && offset < PCI_CFG_BASE_ADDRESS_END;
}

const char* AnswerName(PortKind kind)
{
    switch (kind) {
    case PortKind::kUart: return "UART";
    case PortKind::kParallel: return "parallel";
    case PortKind::kEcp: return "ECP block";
    }
    return "?";
}

}  // namespace

MachineError::MachineError(const std::string& file_, int line_, const std::string& message_)
    : std::runtime_error(FormatError(file_, line_, message_)), file(file_), line(line_),
      message(message_)
{
}

// ---- PCI functions ---------------------------------------------------------

uint16_t PciFunction::Word(int offset) const
{
    return static_cast<uint16_t>(config[offset] | config[offset + 1] << 8);
}

uint32_t PciFunction::Bar(int index) const
{
    int o = PciBarOffset(static_cast<uint16_t>(index));
    return static_cast<uint32_t>(Word(o)) | static_cast<uint32_t>(Word(o + 2)) << 16;
}

std::string PciAddressText(uint8_t bus, uint8_t dev, uint8_t fn)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02x:%02x.%x", bus, dev, fn);
    return buf;
}

// ---- index and I/O decoder ---------------------------------------------------

PciFunction& Machine::Slot(uint32_t slot)
{
    return slot < functions.size() ? functions[slot] : dump_functions[slot - functions.size()];
}

uint32_t Machine::SlotOf(const PciFunction& f) const
{
    if (!functions.empty() && &f >= &functions.front() && &f <= &functions.back())
        return static_cast<uint32_t>(&f - functions.data());
    return static_cast<uint32_t>(functions.size() + (&f - dump_functions.data()));
}

void Machine::MapPort(uint32_t slot, uint32_t port_index, uint32_t bar_value, bool add)
{
    const Port& p = Slot(slot).ports[port_index];
    uint32_t first;
    if (!WindowStart(bar_value, p.offset, &first))
        return;
    const DeviceRef ref{slot, port_index};
    const uint8_t bus = Slot(slot).bus;
    for (uint32_t a = first; a < first + static_cast<uint32_t>(p.Size()) && a < kIoPorts; ++a) {
        if (!Reaches(bus, a))
            continue;
        std::vector<DeviceRef>& at = io_decoder_[a];
        auto pos = std::lower_bound(at.begin(), at.end(), ref);
        if (add) {
            at.insert(pos, ref);
        } else if (pos != at.end() && !(ref < *pos)) {
            at.erase(pos);
        }
    }
}

bool Machine::Reaches(uint8_t bus, uint32_t port)
{
    // Each hop climbs to a lower bus.
    while (bus != 0) {
        const uint32_t bridge = bridge_to_bus_[bus];
        if (bridge == kNoFunction)
            return true;
        const PciFunction& b = Slot(bridge);
        if (!BridgePassesPort(b.config.data(), static_cast<uint16_t>(port)))
            return false;
        bus = b.bus;
    }
    return true;
}

void Machine::Index()
{
    if (indexed_functions_ == functions.size() && indexed_dump_ == dump_functions.size())
        return;
    slot_by_address_.assign(kPciAddresses, kNoFunction);
    io_decoder_.clear();
    const uint32_t slots = static_cast<uint32_t>(functions.size() + dump_functions.size());
    // From the last slot to the first, so a [[function]] wins over a dump
    // function at its address.
    for (uint32_t slot = slots; slot-- > 0;) {
        const PciFunction& f = Slot(slot);
        slot_by_address_[f.Key()] = slot;
    }
    // The first bridge in address order on a lower bus that names a bus as
    // its secondary one stands in front of it (where the installer looks for
    // it); it passes the ports the installer's rule says it does, a rule the
    // QEMU card tests hold against QEMU's own bridges.
    bridge_to_bus_.assign(kPciBuses, kNoFunction);
    for (uint32_t slot : slot_by_address_) {
        if (slot == kNoFunction || !IsPciBridgeHeader(Slot(slot).config.data()))
            continue;
        const PciFunction& bridge = Slot(slot);
        const uint8_t secondary = bridge.config[PCI_CFG_SECONDARY_BUS];
        uint32_t& front = bridge_to_bus_[secondary];
        if (bridge.bus < secondary && front == kNoFunction)
            front = slot;
    }
    for (uint32_t slot = 0; slot < slots; ++slot) {
        PciFunction& f = Slot(slot);
        for (uint32_t i = 0; i < f.ports.size(); ++i)
            MapPort(slot, i, f.Bar(f.ports[i].bar), true);
    }
    indexed_functions_ = functions.size();
    indexed_dump_ = dump_functions.size();
}

PciFunction* Machine::FindFunction(uint8_t bus, uint8_t devfn)
{
    Index();
    uint32_t slot = slot_by_address_[static_cast<size_t>(bus) << 8 | devfn];
    return slot == kNoFunction ? nullptr : &Slot(slot);
}

// ---- configuration writes ------------------------------------------------------

void Machine::MoveWindows(PciFunction& f, int bar, uint32_t old_value)
{
    const uint32_t slot = SlotOf(f);
    for (uint32_t i = 0; i < f.ports.size(); ++i) {
        if (f.ports[i].bar != bar)
            continue;
        MapPort(slot, i, old_value, false);
        MapPort(slot, i, f.Bar(bar), true);
    }
}

std::string Machine::WhatAnswers(uint16_t address, int bar) const
{
    // The function the PCI BIOS answers for: a [[function]] before a dump
    // function, each list in file order (a scan: this reads a finished run).
    const PciFunction* f = nullptr;
    for (const auto* list : {&functions, &dump_functions})
        for (const PciFunction& g : *list)
            if (!f && g.Key() == address)
                f = &g;
    if (!f)
        return "nothing";
    std::string names;
    for (const Port& p : f->ports) {
        if (p.bar != bar)
            continue;
        if (!names.empty())
            names += ", ";
        names += AnswerName(p.Kind());
    }
    return names.empty() ? "nothing" : names;
}

namespace {

// A sized BAR decodes `size` bytes: its address bits below the size read 0
// and its space bit stays what the hardware made it, whatever was written.
void KeepHardwiredBits(PciFunction& f, int bar, uint32_t old_value)
{
    const uint32_t size = f.bar_sizes[static_cast<size_t>(bar)];
    if (size == 0)
        return;
    uint32_t value = (f.Bar(bar) & ~(size - 1)) | (old_value & PCI_BAR_IO_SPACE);
    for (int i = 0; i < PCI_BAR_SIZE; ++i)
        f.config[static_cast<size_t>(PciBarOffset(static_cast<uint16_t>(bar)) + i)] =
            static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

void Machine::WriteConfig(PciFunction& f, int offset, uint8_t value)
{
    Index();
    f.written = true;
    if (!IsBarByte(offset)) {
        f.config[offset] = value;
        return;
    }
    if (f.ignore_bar_writes)
        return;
    const int bar = BarOf(offset);
    const uint32_t old_value = f.Bar(bar);
    f.config[offset] = value;
    KeepHardwiredBits(f, bar, old_value);
    const uint32_t new_value = f.Bar(bar);
    if (new_value != old_value)
        MoveWindows(f, bar, old_value);
}

// ---- BIOS data area ------------------------------------------------------------

uint16_t Machine::BdaWord(uint16_t offset) const
{
    uint8_t lo = offset < bda.size() ? bda[offset] : 0;
    uint8_t hi = offset + 1u < bda.size() ? bda[offset + 1u] : 0;
    return static_cast<uint16_t>(lo | hi << 8);
}

void Machine::SetBdaWord(uint16_t offset, uint16_t value)
{
    if (offset < bda.size())
        bda[offset] = static_cast<uint8_t>(value);
    if (offset + 1u < bda.size())
        bda[offset + 1u] = static_cast<uint8_t>(value >> 8);
}

void Machine::WriteBdaWord(uint16_t offset, uint16_t value)
{
    SetBdaWord(offset, value);
}

// ---- port I/O --------------------------------------------------------------------

const std::vector<Machine::DeviceRef>* Machine::DevicesAt(uint16_t port)
{
    Index();
    const auto found = io_decoder_.find(port);
    if (found == io_decoder_.end() || found->second.empty())
        return nullptr;
    return &found->second;
}

uint8_t Machine::In(uint16_t port)
{
    const std::vector<DeviceRef>* at = DevicesAt(port);
    // Nothing decodes it: the bus floats high.
    if (!at)
        return 0xFF;
    // Overlapping windows: the first device in file order answers.
    PciFunction& f = Slot(at->front().slot);
    Port& p = f.ports[at->front().port];
    uint32_t first = 0;
    WindowStart(f.Bar(p.bar), p.offset, &first);
    return p.Read(static_cast<int>(port - first));
}

bool Machine::Decodes(uint16_t port)
{
    return DevicesAt(port) != nullptr;
}

void Machine::Out(uint16_t port, uint8_t value)
{
    // Every device whose window holds the port takes the write.
    const std::vector<DeviceRef>* at = DevicesAt(port);
    if (!at)
        return;
    for (const DeviceRef& ref : *at) {
        PciFunction& f = Slot(ref.slot);
        Port& p = f.ports[ref.port];
        uint32_t first = 0;
        WindowStart(f.Bar(p.bar), p.offset, &first);
        const int reg = static_cast<int>(port - first);
        EcpModel* ecp = p.As<EcpModel>();
        const uint8_t old_ecr = ecp ? ecp->ecr : 0;
        p.Write(reg, value);
        if (ecp && reg == ECR_OFFSET) {
            RunAccess a;
            a.what = RunAccess::What::kEcr;
            a.bar = static_cast<int8_t>(p.bar);
            a.where = port;
            a.value = p.offset;
            a.function = static_cast<uint16_t>(f.Key());
            a.old_value = old_ecr;
            a.new_value = ecp->ecr;
            log.accesses.push_back(a);
        }
    }
}

// ---- what a saved machine keeps of the dump ----------------------------------------

namespace {

std::vector<const PciFunction*> InAddressOrder(std::vector<const PciFunction*> list)
{
    std::sort(list.begin(), list.end(),
              [](const PciFunction* a, const PciFunction* b) { return a->Key() < b->Key(); });
    return list;
}

}  // namespace

std::vector<const PciFunction*> Machine::WrittenDumpFunctions() const
{
    std::vector<const PciFunction*> list;
    for (const PciFunction& f : dump_functions)
        if (f.written)
            list.push_back(&f);
    return InAddressOrder(list);
}

std::vector<const PciFunction*> Machine::DumpFunctionsToKeep() const
{
    // Dump functions that no dump file holds (read from standard input) are
    // kept whole: a saved machine has nowhere else to take them from.
    const bool no_dump_file = !pci_bios || pci_bios->dump.empty();
    std::vector<const PciFunction*> list;
    for (const PciFunction& f : dump_functions)
        if (f.written || !f.ports.empty() || no_dump_file)
            list.push_back(&f);
    return InAddressOrder(list);
}

}  // namespace sim
