// -c:/-config: parameter parsing into the LPT slots.
#include <gtest/gtest.h>

#include <string>

#include "driver/lpt_modes.h"
#include "driver/options.h"
#include "driver/run_state.h"
#include "fake_platform.h"
#include "ports/slots.h"

namespace {

// "-" = no request, else the mode code of LPT1..LPT3.
std::string Requests()
{
    // One character per LPT slot, LPT1 first. For example, "-3-" means only LPT2 has a request,
    // with mode code 3.
    std::string text;
    for (const PortSlot& slot : g_Run.Slots.LptSlots)
        text += slot.ModeRequested ? (char)('0' + slot.LptMode) : '-';
    return text;
}

// The words are taken by value, so data() gives writable buffers that live until ParseOptions
// returns. argv[0] is the program name. ResetFake clears the slots and the output left by the
// previous case.
std::string ParseWords(std::vector<std::string> words, int* status)
{
    ResetFake();
    std::vector<char*> argv = {const_cast<char*>("Tarvokin")};
    for (std::string& word : words)
        argv.push_back(word.data());
    *status = ParseOptions(&g_Run.Slots, (int16_t)argv.size(), argv.data());
    return Requests();
}

// "lpt=" with no number sets all three slots, and a later word overrides an earlier one ("033").
// Leading zeros, capital letters and a missing comma between entries are all accepted.
TEST(LptModesTest, AcceptedParameters)
{
    const struct {
        std::vector<std::string> words;
        const char* requests;
    } cases[] = {
        {{"-c:lpt=spp"}, "000"},           {{"-config:lpt2=ecp"}, "-3-"},
        {{"-c:lpt1=spp,lpt2=bpp"}, "01-"}, {{"-c:lpt1=spplpt2=bpp"}, "01-"},
        {{"-c:lpt=spp,lpt3=epp"}, "004"},  {{"-c:lpt=ecp", "-c:lpt1=spp"}, "033"},
        {{"-c:lpt01=epp"}, "4--"},         {{"-C:LPT1=PPF"}, "2--"},
        {{"-c:lpt0000003=bpp"}, "--1"},
    };
    for (const auto& c : cases) {
        int status;
        EXPECT_EQ(ParseWords(c.words, &status), c.requests) << c.words[0];
        EXPECT_EQ(status, 1) << c.words[0];
        // Each accepted parameter also sets OptConfig.
        EXPECT_EQ(g_Run.OptConfig, 1);
    }
}

TEST(LptModesTest, RejectedParametersEndTheRunWithUsage)
{
    const char* words[] = {
        "-c:",          "-config:",     "-c:lpt=spp,",  "-c:lpt1=spp,,lpt2=bpp",
        "-c:lpt0=spp",  "-c:lpt4=spp",  "-c:lpt12=spp", "-c:lptx=spp",
        "-c:lpt1x=spp", "-c:lpt1",      "-c:lpt1=",     "-c:lpt1=sp",
        "-c:lpt1=sppx", "-c:lpt1=ecpp", "-c:com1=spp",  "-c:lpt99999999999999999991=spp",
    };
    for (const char* word : words) {
        int status;
        ParseWords({word}, &status);
        EXPECT_EQ(status, 0) << word;
        // An rfind at position 0 that returns 0 means the output begins with the message followed
        // by the usage text.
        EXPECT_EQ(FakeOutput().rfind("Invalid Config Option Parameters\nUsage : Tarvokin", 0), 0u)
            << word;
    }
}

}  // namespace
