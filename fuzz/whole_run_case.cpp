// Decoding and encoding of the whole-run fuzz input (layout in the header).
#include "fuzz/whole_run_case.h"

#include <algorithm>
#include <array>

#include "discovery/card_table.h"
#include "discovery/layout.h"
#include "ports/slots.h"
#include "sim/card_layout.h"
#include "sim/machine_schema.h"

namespace fuzz {

namespace {

// Reads the input from the front; past its end every byte reads 0.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    // Past the end this returns 0 without advancing, so a truncated input decodes as if it were
    // padded with zero bytes.
    uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint16_t Word()
    {
        // The low byte goes in its own variable because the operands of | have no fixed evaluation
        // order; bytes 0x34 0x12 give 0x1234.
        const uint8_t low = Byte();
        return static_cast<uint16_t>(low | Byte() << 8);
    }
    uint32_t Dword()
    {
        // Same little-endian order one level up: the low word comes first.
        const uint16_t low = Word();
        return low | static_cast<uint32_t>(Word()) << 16;
    }
    std::string Rest()
    {
        // The std::min calls keep the copy inside the buffer; setting pos_ to the end makes every
        // later read return 0.
        std::string rest(reinterpret_cast<const char*>(data_) + std::min(pos_, size_),
                         size_ - std::min(pos_, size_));
        pos_ = size_;
        return rest;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Mirrors Reader: little-endian, and each value is cut to its low bytes by the casts.
class Writer {
public:
    void Byte(uint32_t b) { bytes_.push_back(static_cast<uint8_t>(b)); }
    void Word(uint32_t w)
    {
        Byte(w);
        Byte(w >> 8);
    }
    void Dword(uint32_t d)
    {
        Word(d);
        Word(d >> 16);
    }
    void Text(const std::string& s) { bytes_.insert(bytes_.end(), s.begin(), s.end()); }
    // Moves the buffer out, which leaves this Writer empty.
    std::vector<uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
};

// ---- header ------------------------------------------------------------------

enum BiosKind : uint8_t {
    kNoBios = 0,
    kNotPresent = 1,
    kCarry = 2,
    kBadSignature = 3,
    kBadStatus = 4,
    kNormal = 5,  // and every value up to 15
};
// The kind byte is taken mod 16 and 5 through 15 all mean a normal BIOS, so 11 of 16 values give a
// working one.
constexpr uint8_t kBiosKinds = 16;
constexpr uint8_t kBiosFaultStatus = 0x86;
// Last bus: small most of the time, so a run scans few buses.
constexpr uint8_t kFewBuses = 4;
// Bus bytes 0xF0 to 0xFE give last buses 0 to 14, 0xFF is kept, and every lower byte gives 0 to 3:
// 0xF3 gives 3, 0x17 gives 23 % 4 = 3.
constexpr uint8_t kMoreBusesFrom = 0xF0;
constexpr uint8_t kBaseFilePresent = 0x01;

// All four bytes are read even for kNoBios, so the function records after the header start at a
// fixed offset.
void DecodeBios(Reader& r, sim::Machine* m)
{
    const uint8_t kind = r.Byte() % kBiosKinds;
    sim::PciBios b;
    b.major = r.Byte();
    b.minor = r.Byte();
    const uint8_t bus = r.Byte();
    b.last_bus = bus == 0xFF             ? 0xFF
                 : bus >= kMoreBusesFrom ? bus - kMoreBusesFrom
                                         : bus % kFewBuses;
    // With kNoBios, m->pci_bios is left untouched and the version and bus bytes are discarded.
    if (kind == kNoBios)
        return;
    b.present = kind != kNotPresent;
    b.carry = kind == kCarry;
    if (kind == kBadSignature)
        b.signature = 0;
    if (kind == kBadStatus)
        b.status = kBiosFaultStatus;
    m->pci_bios = b;
}

// Picks the first fault in the order the decoder tells them apart, so a BIOS with several faults
// keeps only one. A last bus of 9 is written as 0xF9 and decodes back to 9; buses from 15 to 254
// are clamped to 14.
void EncodeBios(Writer& w, const sim::Machine& m)
{
    const std::optional<sim::PciBios>& b = m.pci_bios;
    uint8_t kind = kNormal;
    if (!b)
        kind = kNoBios;
    else if (!b->present)
        kind = kNotPresent;
    else if (b->carry)
        kind = kCarry;
    else if (b->signature != PCI_SIGNATURE_LOW)
        kind = kBadSignature;
    else if (b->status != 0)
        kind = kBadStatus;
    w.Byte(kind);
    // Without a BIOS these version bytes are placeholders that the decoder skips.
    w.Byte(b ? b->major : 2);
    w.Byte(b ? b->minor : 0x10);
    const uint8_t bus = b ? b->last_bus : 0;
    w.Byte(bus == 0xFF       ? 0xFF
           : bus < kFewBuses ? bus
                             : kMoreBusesFrom + std::min<uint8_t>(bus, 14));
}

// ---- functions -----------------------------------------------------------------

constexpr uint8_t kRawIdentity = 0xC0;  // identity selector: raw vendor and device from here
constexpr uint8_t kRawDevice = 0x80;    // card vendor, raw device from here
// The accepted device IDs and the skipped one after them.
constexpr int kCardDevices = CARD_DEVICE_SKIPPED - CARD_DEVICE_FIRST + 1;
constexpr uint8_t kSubsystemKinds = 8;
// Selector mod 8: 0 and 1 give one-port layouts, 2 to 5 a table layout, 6 the skipped subsystem,
// and 7 the raw word.
constexpr uint8_t kRawSubsystem = 7;
constexpr uint16_t kSkippedSubsystem = CARD_SUBSYSTEM_SKIPPED;
constexpr uint8_t kBarKinds = 4;
enum BarKind : uint8_t { kRawBar = 0, kIoBar = 1, kNoBar = 2, kMemoryBar = 3 };
constexpr uint8_t kIgnoreBarWrites = 0x01, kFailOffset = 0x02, kSizedBars = 0x04;
enum PortsKind : uint8_t { kListedPorts = 0, kLayoutLoopback = 1, kLayoutNoPlug = 2, kNoPorts = 3 };
constexpr uint8_t kPortsKinds = 4;
constexpr uint8_t kPortKinds = 3;
constexpr uint8_t kPlugBit = 0x20;

uint16_t Subsystem(uint8_t selector, uint16_t raw)
{
    switch (selector % kSubsystemKinds) {
    // Raw bits outside LAYOUT_TYPE_MASK are kept, so the remaining fields still vary under
    // fuzzing.
    case 0: return LAYOUT_ONE_SERIAL | (raw & ~LAYOUT_TYPE_MASK);
    case 1: return LAYOUT_ONE_PARALLEL | (raw & ~LAYOUT_TYPE_MASK);
    case 6: return kSkippedSubsystem;
    case kRawSubsystem: return raw;
    // Selectors 2 to 5 land here and pick a table entry by raw % PORT_LAYOUT_COUNT.
    default: return LAYOUT_COUNTS_IN_LOW_BYTE | g_PortLayouts[raw % PORT_LAYOUT_COUNT].CountByte;
    }
}

// I/O BARs as PCI hardware presents them: bit 1 reserved (reads 0), the
// base aligned to the window's size, 8 ports for one port, 64 for a function
// with a single I/O BAR (its eight windows).
constexpr uint32_t kPortWindowMask = ~uint32_t{IO_WINDOW_SIZE - 1};
constexpr uint32_t kSingleBarWindowMask = ~uint32_t{IO_WINDOW_SIZE * IO_BASE_ENTRIES - 1};

// Clears the bits below the window and sets the I/O space flag.
uint32_t AlignedIoBar(uint32_t value, uint32_t window_mask)
{
    return (value & window_mask) | PCI_BAR_IO_SPACE;
}

// Even the raw kind realigns an I/O value, so no decoded I/O BAR is ever misaligned; a memory
// value under the raw kind passes through unchanged.
uint32_t BarValue(uint8_t selector, uint32_t raw)
{
    switch (selector % kBarKinds) {
    // Only the low 16 bits survive, since I/O ports are 16-bit addresses.
    case kIoBar: return AlignedIoBar(raw & 0xFFFF, kPortWindowMask);
    case kNoBar: return 0;
    case kMemoryBar: return raw & ~PCI_BAR_MEMORY_FLAGS;
    default: return PciBarIsIo(raw) ? AlignedIoBar(raw, kPortWindowMask) : raw;
    }
}

// Only when exactly one BAR is an accepted I/O BAR is it realigned to the wider window; with 0, 2
// or more, nothing changes. With the 64-port window, a base of 0x2F8 becomes 0x2C0.
void AlignSingleIoBar(sim::PciFunction& f)
{
    int accepted = 0, last = 0;
    for (int bar = 0; bar < PCI_BAR_COUNT; ++bar)
        if (PciBarIsAcceptedIo(f.Bar(bar)))
            ++accepted, last = bar;
    if (accepted != 1)
        return;
    const uint32_t value = AlignedIoBar(f.Bar(last), kSingleBarWindowMask);
    SetImageDword(f.config.data(), PciBarOffset(static_cast<uint16_t>(last)), value);
}

// Each I/O BAR decodes as many ports as it is aligned to (64 for a
// function with a single one, 8 otherwise): a base written that the card
// cannot take reads back with its low bits cleared.
void SizeIoBars(sim::PciFunction& f)
{
    // The total is counted first, since each BAR's size depends on how many I/O BARs there are: 64
    // ports when there is one, 8 otherwise.
    int io_bars = 0;
    for (int bar = 0; bar < PCI_BAR_COUNT; ++bar)
        io_bars += PciBarIsAcceptedIo(f.Bar(bar));
    for (int bar = 0; bar < PCI_BAR_COUNT; ++bar)
        if (PciBarIsAcceptedIo(f.Bar(bar)))
            f.bar_sizes[static_cast<size_t>(bar)] = static_cast<uint16_t>(
                io_bars == 1 ? ~kSingleBarWindowMask + 1 : ~kPortWindowMask + 1);
}

// Always reads three bytes: a selector that gives the BAR (mod PCI_BAR_COUNT), the kind ((what >>
// 3) mod 3) and the plug bit, then the offset, then a fault byte.
sim::Port DecodePort(Reader& r)
{
    const uint8_t what = r.Byte();
    sim::Port p;
    p.bar = what % PCI_BAR_COUNT;
    p.offset = r.Byte();
    const uint8_t faults = r.Byte();
    const bool plug = what & kPlugBit;
    switch ((what >> 3) % kPortKinds) {
    case 0: {
        sim::UartModel u;
        u.loopback = plug;
        // Bit n of the fault byte sets the nth flag in kUartFaults through its member pointer;
        // bits past the table's end are ignored.
        for (size_t bit = 0; bit < sim::kUartFaults.size(); ++bit)
            u.*sim::kUartFaults[bit].flag = faults >> bit & 1;
        p.model = u;
        break;
    }
    case 1: {
        sim::ParallelModel lpt;
        lpt.loopback = plug;
        // A zero byte keeps the model's default idle status, and the same holds for ecr below.
        if (faults)
            lpt.idle_status = faults;
        p.model = lpt;
        break;
    }
    default: {
        sim::EcpModel ecp;
        if (faults)
            ecp.ecr = faults;
        p.model = ecp;
    }
    }
    return p;
}

// A port that is none of the three models is written with plug and faults both 0.
void EncodePort(Writer& w, const sim::Port& p)
{
    uint8_t plug = 0, faults = 0;
    if (const sim::UartModel* u = p.As<sim::UartModel>()) {
        plug = u->loopback;
        for (size_t bit = 0; bit < sim::kUartFaults.size(); ++bit)
            faults |= static_cast<uint8_t>(u->*sim::kUartFaults[bit].flag << bit);
    } else if (const sim::ParallelModel* lpt = p.As<sim::ParallelModel>()) {
        plug = lpt->loopback;
        faults = lpt->idle_status;
    } else if (const sim::EcpModel* ecp = p.As<sim::EcpModel>()) {
        faults = ecp->ecr;
    }
    w.Byte(p.bar | static_cast<int>(p.Kind()) << 3 | (plug ? kPlugBit : 0));
    w.Byte(p.offset);
    w.Byte(faults);
}

// Decodes one fixed-size record whether or not the function is kept. The bus is taken mod 4, so it
// falls within the buses a small last-bus value scans.
sim::PciFunction DecodeFunction(Reader& r)
{
    sim::PciFunction f;
    f.bus = r.Byte() % kFewBuses;
    f.dev = r.Byte() % PCI_DEVICE_COUNT;
    f.fn = r.Byte() % PCI_FUNCTION_COUNT;
    const uint8_t identity = r.Byte();
    uint16_t vendor = r.Word(), device = r.Word();
    // Identity below 0x80 means the card vendor plus a device from the accepted IDs or the skipped
    // one after them, e.g. 5 gives CARD_DEVICE_FIRST + 5 % kCardDevices. 0x80 to 0xBF keeps the
    // raw device, and 0xC0 up keeps both raw words.
    if (identity < kRawDevice) {
        vendor = CARD_VENDOR_ID;
        device = static_cast<uint16_t>(CARD_DEVICE_FIRST + identity % kCardDevices);
    } else if (identity < kRawIdentity) {
        vendor = CARD_VENDOR_ID;
    }
    SetImageWord(f.config.data(), PCI_CFG_VENDOR_ID, vendor);
    SetImageWord(f.config.data(), PCI_CFG_DEVICE_ID, device);
    // The selector is read before the word on purpose: function arguments have no fixed evaluation
    // order. The BAR kind byte below is read ahead of its Dword for the same reason.
    const uint8_t subsystem_kind = r.Byte();
    SetImageWord(f.config.data(), PCI_CFG_SUBSYSTEM_ID, Subsystem(subsystem_kind, r.Word()));
    SetImageWord(f.config.data(), PCI_CFG_SUBSYSTEM_VENDOR_ID, r.Word());
    f.config[PCI_CFG_REVISION_ID] = r.Byte();
    SetImageWord(f.config.data(), PCI_CFG_CLASS_DEVICE, r.Word());
    f.config[PCI_CFG_HEADER_TYPE] = r.Byte();
    f.config[PCI_CFG_INTERRUPT_LINE] = r.Byte();
    f.config[PCI_CFG_INTERRUPT_PIN] = r.Byte();
    for (int bar = 0; bar < PCI_BAR_COUNT; ++bar) {
        const uint8_t kind = r.Byte();
        const uint32_t value = BarValue(kind, r.Dword());
        SetImageDword(f.config.data(), PciBarOffset(static_cast<uint16_t>(bar)), value);
    }
    // This must run after all six BARs are written, because it counts them.
    AlignSingleIoBar(f);
    const uint8_t faults = r.Byte();
    // Both bytes are always read, so the record's length is fixed.
    const uint8_t fail_offset = r.Byte();
    f.ignore_bar_writes = faults & kIgnoreBarWrites;
    if (faults & kFailOffset)
        f.fail_offsets.set(fail_offset);
    // PCI hardware keeps an I/O BAR's low bits (bit 1 at least) at 0 whatever
    // is written, so every decoded function's I/O BARs are sized (kSizedBars
    // is still written by the encoder, for the corpora that hold it).
    SizeIoBars(f);
    // ports mod 4 picks the source; for listed ports the count is (ports / 4) % 7, so 12 gives
    // three listed ports and 13 gives the loopback layout.
    const uint8_t ports = r.Byte();
    std::vector<sim::Port> listed;
    // All six port records are read even when a layout or no ports is chosen, to keep the record's
    // size.
    for (int i = 0; i < kMaxPorts; ++i)
        listed.push_back(DecodePort(r));
    switch (ports % kPortsKinds) {
    case kListedPorts:
        listed.resize((ports / kPortsKinds) % (kMaxPorts + 1));
        f.ports = std::move(listed);
        break;
    // CardPorts gets the function only after its BARs are aligned and sized.
    case kLayoutLoopback: f.ports = sim::CardPorts(f, true); break;
    case kLayoutNoPlug: f.ports = sim::CardPorts(f, false); break;
    default: break;
    }
    return f;
}

// Writes the raw selectors kRawIdentity, kRawSubsystem and kRawBar so that the decoder takes these
// values as they are. A null function writes the default function's record.
void EncodeFunction(Writer& w, const sim::PciFunction* f)
{
    if (!f) {
        // An unused record: the layout keeps its size.
        static const sim::PciFunction kEmpty;
        f = &kEmpty;
    }
    w.Byte(f->bus);
    w.Byte(f->dev);
    w.Byte(f->fn);
    w.Byte(kRawIdentity);
    w.Word(f->Word(PCI_CFG_VENDOR_ID));
    w.Word(f->Word(PCI_CFG_DEVICE_ID));
    w.Byte(kRawSubsystem);
    w.Word(f->Word(PCI_CFG_SUBSYSTEM_ID));
    w.Word(f->Word(PCI_CFG_SUBSYSTEM_VENDOR_ID));
    w.Byte(f->config[PCI_CFG_REVISION_ID]);
    w.Word(f->Word(PCI_CFG_CLASS_DEVICE));
    w.Byte(f->config[PCI_CFG_HEADER_TYPE]);
    w.Byte(f->config[PCI_CFG_INTERRUPT_LINE]);
    w.Byte(f->config[PCI_CFG_INTERRUPT_PIN]);
    for (int bar = 0; bar < PCI_BAR_COUNT; ++bar) {
        w.Byte(kRawBar);
        w.Dword(f->Bar(bar));
    }
    // Only the lowest failing offset fits in the record; any others are dropped.
    int fail_offset = -1;
    for (int o = 0; o < PCI_CONFIG_SIZE && fail_offset < 0; ++o)
        if (f->fail_offsets.test(o))
            fail_offset = o;
    const bool sized = f->bar_sizes != decltype(f->bar_sizes){};
    w.Byte((f->ignore_bar_writes ? kIgnoreBarWrites : 0) | (fail_offset >= 0 ? kFailOffset : 0) |
           (sized ? kSizedBars : 0));
    w.Byte(fail_offset >= 0 ? fail_offset : 0);
    // At most six ports, written as kind 0 plus 4 × count: 3 ports become byte 12, which decodes
    // back to 3.
    const size_t ports = std::min<size_t>(f->ports.size(), kMaxPorts);
    w.Byte(kListedPorts + kPortsKinds * ports);
    for (size_t i = 0; i < kMaxPorts; ++i) {
        if (i < ports) {
            EncodePort(w, f->ports[i]);
        } else {
            // Unused port slots are filled with zeros.
            w.Byte(0);
            w.Byte(0);
            w.Byte(0);
        }
    }
}

// ---- BIOS data area -------------------------------------------------------------

constexpr int kBdaWords = BDA_COM_WORDS + BDA_LPT_WORDS;
enum BdaKind : uint8_t { kRawWord = 0, kEmptyWord = 1, kLegacyWord = 2, kCardWord = 3 };
constexpr uint8_t kBdaKinds = 4;
// The legacy serial bases, then the legacy parallel ones.
constexpr int kLegacyBases = LEGACY_COM_COUNT + LPT_SLOT_COUNT;

// Indexes 0 to LEGACY_COM_COUNT-1 are serial bases; the rest are parallel bases.
uint16_t LegacyBase(int n)
{
    return n < LEGACY_COM_COUNT ? g_LegacyComBase[n] : g_LegacyLptBase[n - LEGACY_COM_COUNT];
}

// A card word uses the low byte of raw to pick a function and the high byte to pick a BAR, so it
// depends on m.functions being final. With two functions, 0x0203 picks function 1.
uint16_t BdaWord(uint8_t kind, uint16_t raw, const sim::Machine& m)
{
    switch (kind % kBdaKinds) {
    case kEmptyWord: return 0;
    case kLegacyWord: return LegacyBase((raw & 0xFF) % kLegacyBases);
    case kCardWord: {
        if (m.functions.empty())
            return 0;
        const sim::PciFunction& f = m.functions[(raw & 0xFF) % m.functions.size()];
        return IoBaseOf(f.Bar((raw >> 8) % PCI_BAR_COUNT));
    }
    default: return raw;
    }
}

// ---- command line -------------------------------------------------------------------

constexpr uint8_t kRawWordSlot = 0xF0;  // word slot selector: the next raw word from here
// Index (selector - 1) % 26 into this table: selector 21 gives "-c:", which then gets a config
// item appended. Every entry is non-empty, so back() has a character to read.
const char* const kVocabulary[] = {
    "-add", "-a",    "-remap", "-r",       "-file", "-f",       "-unused", "-u", "-delete",
    "-d",   "-test", "-t",     "-silent",  "-s",    "-verbose", "-v",      "-h", "-help",
    "-?",   "?",     "-c:",    "-config:", "-ADD",  "-Remap",   "-config", "-x",
};
constexpr size_t kVocabularySize = sizeof kVocabulary / sizeof kVocabulary[0];
const char* const kLptParts[] = {"lpt", "lpt1", "lpt2", "lpt3", "lpt1-3", "lpt2-3", "lpt0", "lpt4"};
const char* const kModeParts[] = {"spp", "bpp", "ppf", "ecp", "epp", "", "xx", "ECP"};
constexpr uint8_t kSecondItem = 0x40;

// Bits 0-2 pick the port and bits 3-5 the mode; bit 6 adds a second item using (arg + 3) & 7 and
// (arg >> 2) & 7. For example, 0x4B gives "lpt3=bpp,lpt0=ppf".
std::string ConfigItem(uint8_t arg)
{
    std::string item = std::string(kLptParts[arg & 7]) + "=" + kModeParts[(arg >> 3) & 7];
    if (arg & kSecondItem)
        item += std::string(",") + kLptParts[(arg + 3) & 7] + "=" + kModeParts[(arg >> 2) & 7];
    return item;
}

std::string VocabularyWord(uint8_t selector, uint8_t arg)
{
    std::string word = kVocabulary[(selector - 1) % kVocabularySize];
    if (word.back() == ':')
        word += ConfigItem(arg);
    return word;
}

// Splits on single spaces and drops the empty pieces: "a  b" gives "a" and "b". When find fails,
// min turns npos into the end, and i then runs past the end.
std::vector<std::string> SplitBlanks(const std::string& text)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        const size_t end = std::min(text.find(' ', i), text.size());
        if (end > i)
            words.push_back(text.substr(i, end - i));
        i = end + 1;
    }
    return words;
}

}  // namespace

WholeRunCase DecodeWholeRun(const uint8_t* data, size_t size)
{
    Reader r(data, size);
    WholeRunCase c;
    DecodeBios(r, &c.machine);
    const bool base_file = r.Byte() & kBaseFilePresent;
    // The count is taken mod 6, but all five records are decoded, so the BIOS data that follows
    // starts at a fixed offset.
    const int functions = r.Byte() % (kMaxFunctions + 1);
    for (int i = 0; i < kMaxFunctions; ++i) {
        sim::PciFunction f = DecodeFunction(r);
        if (i < functions)
            c.machine.functions.push_back(std::move(f));
    }
    // Functions at one address: the first one answers, as in a machine file
    // that could not hold both.
    std::vector<sim::PciFunction> unique;
    // Keeps the first function for each Key(); later ones are moved nowhere and dropped with the
    // vector.
    for (sim::PciFunction& f : c.machine.functions) {
        const bool taken =
            std::any_of(unique.begin(), unique.end(),
                        [&](const sim::PciFunction& u) { return u.Key() == f.Key(); });
        if (!taken)
            unique.push_back(std::move(f));
    }
    c.machine.functions = std::move(unique);
    // BIOS data words come after deduplication because card words index into the final function
    // list; word i goes to offset 2 × i.
    for (int i = 0; i < kBdaWords; ++i) {
        const uint8_t kind = r.Byte();
        c.machine.SetBdaWord(static_cast<uint16_t>(2 * i), BdaWord(kind, r.Word(), c.machine));
    }
    std::array<std::pair<uint8_t, uint8_t>, kWordSlots> slots;
    for (auto& s : slots) {
        s.first = r.Byte();
        s.second = r.Byte();
    }
    const std::string tail = r.Rest();
    const size_t nul = tail.find('\0');
    // Without a NUL, substr(0, npos) takes the whole tail as raw words.
    std::vector<std::string> raw = SplitBlanks(tail.substr(0, nul));
    size_t next_raw = 0;
    // Selector 0 leaves the slot empty, 1 to 0xEF picks a vocabulary word, and 0xF0 up takes the
    // next raw word in order; once raw words run out, such slots add nothing.
    for (const auto& [selector, arg] : slots) {
        if (selector == 0)
            continue;
        if (selector < kRawWordSlot) {
            c.words.push_back(VocabularyWord(selector, arg));
        } else if (next_raw < raw.size()) {
            c.words.push_back(raw[next_raw++]);
        }
    }
    if (base_file)
        c.base_file = nul == std::string::npos ? std::string() : tail.substr(nul + 1);
    return c;
}

std::vector<uint8_t> EncodeWholeRun(const sim::Machine& machine,
                                    const std::vector<std::string>& words,
                                    const std::optional<std::string>& base_file)
{
    Writer w;
    EncodeBios(w, machine);
    w.Byte(base_file ? kBaseFilePresent : 0);
    std::vector<const sim::PciFunction*> functions;
    // Machine functions come first. Dump functions are taken only if they have ports or are
    // accepted card functions, and only up to five in all.
    for (const auto* list : {&machine.functions, &machine.dump_functions})
        for (const sim::PciFunction& f : *list)
            if (functions.size() < kMaxFunctions &&
                (list == &machine.functions || !f.ports.empty() ||
                 IsAcceptedCardFunction(f.Word(PCI_CFG_VENDOR_ID), f.Word(PCI_CFG_DEVICE_ID))))
                functions.push_back(&f);
    // At most 5, so the decoder's mod 6 gives the same count back.
    w.Byte(functions.size());
    for (int i = 0; i < kMaxFunctions; ++i)
        EncodeFunction(w, i < static_cast<int>(functions.size()) ? functions[i] : nullptr);
    for (int i = 0; i < kBdaWords; ++i) {
        w.Byte(kRawWord);
        w.Word(machine.BdaWord(static_cast<uint16_t>(2 * i)));
    }
    std::string raw;
    // Each of the first eight words gets a 0xF0 slot, which consumes the next raw word in order;
    // words beyond eight are not written.
    for (int i = 0; i < kWordSlots; ++i) {
        const bool used = i < static_cast<int>(words.size());
        w.Byte(used ? kRawWordSlot : 0);
        w.Byte(0);
        if (used)
            raw += (raw.empty() ? "" : " ") + words[i];
    }
    w.Text(raw);
    if (base_file) {
        // The NUL is written only with a base file; without one, the decoder finds no NUL and
        // leaves base_file empty.
        w.Byte(0);
        w.Text(*base_file);
    }
    return w.Take();
}

}  // namespace fuzz
