#include "driver/options.h"
#include "driver/run_state.h"

#include "textio/console.h"
#include "driver/custom_base.h"
#include "driver/lpt_modes.h"

enum OptionAction {
    ACTION_ADD,
    ACTION_CONFIG,
    ACTION_HELP,
    ACTION_DELETE,
    ACTION_REMAP,
    ACTION_FILE,
    ACTION_SILENT,
    ACTION_TEST,
    ACTION_UNUSED,
    ACTION_VERBOSE,
};

// Packed: 6 bytes a row instead of 8 (the pointer would align each row to 4).
struct __attribute__((packed)) OptionWord {
    const char* Word;
    uint8_t PrefixOnly;  // 1: the word only has to begin with it
    uint8_t Action;
};

// Matched top to bottom; the first matching row acts.
static const OptionWord kOptionWords[] = {
    {"-a", 0, ACTION_ADD},           {"-add", 0, ACTION_ADD},       {"-c:", 1, ACTION_CONFIG},
    {"-config:", 1, ACTION_CONFIG},  {"-h", 0, ACTION_HELP},        {"-help", 0, ACTION_HELP},
    {"-?", 0, ACTION_HELP},          {"?", 0, ACTION_HELP},         {"-d", 0, ACTION_DELETE},
    {"-delete", 0, ACTION_DELETE},   {"-r", 0, ACTION_REMAP},       {"-remap", 0, ACTION_REMAP},
    {"-f", 0, ACTION_FILE},          {"-file", 0, ACTION_FILE},     {"-s", 0, ACTION_SILENT},
    {"-silent", 0, ACTION_SILENT},   {"-t", 0, ACTION_TEST},        {"-test", 0, ACTION_TEST},
    {"-u", 0, ACTION_UNUSED},        {"-unused", 0, ACTION_UNUSED}, {"-v", 0, ACTION_VERBOSE},
    {"-verbose", 0, ACTION_VERBOSE},
};

// Prints the usage text after message; returns 0, the parser's "the run
// ends" answer.
static int16_t EndWithUsage(const char* message)
{
    PrintUsage(message);
    return 0;
}

// Prints "Inconsistent options " and the clashing pair as the message,
// then the usage text; returns 0. The message is out already, so the usage
// text gets an empty one (no default line), as after any other message.
static int16_t EndInconsistent(const char* pair)
{
    Print("Inconsistent options %s\n", pair);
    return EndWithUsage("");
}

static void LowerCaseInPlace(char* word)
{
    for (; *word; word++) {
        if (*word >= 'A' && *word <= 'Z')
            *word = (char)(*word + ('a' - 'A'));
    }
}

// Whole-word match compares the terminating NUL too; a prefix match stops
// at the end of the option word.
static int WordMatches(const char* word, const OptionWord& option)
{
    const char* expected = option.Word;
    for (; *expected; expected++, word++) {
        if (*word != *expected)
            return 0;
    }
    return option.PrefixOnly || *word == '\0';
}

// The flag each action sets, by OptionAction (help sets none): a table is
// smaller than a switch with a store in every case.
static int16_t* const kActionFlag[] = {
    &g_Run.OptAdd,     &g_Run.OptConfig, 0,
    &g_Run.OptDelete,  &g_Run.OptRemap,  &g_Run.OptFile,
    &g_Run.OptSilent,  &g_Run.OptTest,   &g_Run.OptUnused,
    &g_Run.OptVerbose,
};
static_assert(sizeof(kActionFlag) / sizeof(kActionFlag[0]) == ACTION_VERBOSE + 1,
              "a flag (or 0) for every action");

// Returns 0 when the word ended the run with the usage text.
static int16_t ApplyOption(PortSlotTables* tables, uint8_t action, char* word)
{
    if (action == ACTION_HELP)
        return EndWithUsage(0);
    *kActionFlag[action] = 1;
    if (action == ACTION_FILE)
        g_Run.OptRemap = 1;
    if (action == ACTION_CONFIG && !ParseLptModes(tables, word))
        return EndWithUsage("Invalid Config Option Parameters\n");
    return 1;
}

// The first row `word` (lower case) matches, or 0.
static const OptionWord* FindOptionWord(const char* word)
{
    for (const OptionWord& option : kOptionWords) {
        if (WordMatches(word, option))
            return &option;
    }
    return 0;
}

int16_t IsOptionWord(const char* word)
{
    return FindOptionWord(word) != 0;
}

static int16_t ExamineWord(PortSlotTables* tables, char* word)
{
    LowerCaseInPlace(word);
    const OptionWord* option = FindOptionWord(word);
    if (!option)
        return EndWithUsage("Invalid Option\n");
    return ApplyOption(tables, option->Action, word);
}

// Returns 0 when a failed check ended the run with the usage text.
static int16_t CheckCombination()
{
    if (g_Run.OptDelete) {
        if (g_Run.OptAdd)
            return EndInconsistent("-add -delete");
        if (g_Run.OptRemap)
            return EndInconsistent("-remap -delete");
        if (g_Run.OptUnused)
            return EndInconsistent("-unused -delete");
    }
    if (g_Run.OptRemap && !g_Run.OptAdd)
        return EndWithUsage("Remap needs -add option.\nUse : Tarvokin -add -remap\n");
    if (g_Run.OptFile)
        ReadCustomBaseFile();
    if (g_Run.OptUnused && (!g_Run.OptAdd || (!g_Run.OptRemap && !g_Run.OptFile)))
        return EndWithUsage("RemapUnused needs -add -remap options.\n"
                            "Use : Tarvokin -add -remap -unused\n");
    if (g_Run.OptTest && g_Run.OptSilent)
        return EndInconsistent("-test -silent");
    if (g_Run.OptSilent)
        g_Run.OptVerbose = 0;
    return 1;
}

int16_t ParseOptions(PortSlotTables* tables, int16_t argc, char** argv)
{
    for (int16_t i = 1; i < argc; i++) {
        if (!ExamineWord(tables, argv[i]))
            return 0;
    }
    return CheckCombination();
}

// One string each, printed whole: a table of lines would cost a pointer per
// line and a loop.
static const char kUsageOptions[] =
    "Options\n"
    "   -a[dd]    = Add Varnel Ports\n"
    "   -c[onfig]:<parameters>    = Configure Varnel Ports\n"
    "   -d[elete] = Delete Varnel Ports\n"
    "   -r[emap]  = Remap Varnel ports to legacy ports\n"
    "   -f[ile]   = Remap Varnel ports to legacy(Custom IO-Base) ports\n"
    "   -s[ilent] = Silent mode\n"
    "   -u[nused] = remap to all Unused legacy port i/o base, without consideration of "
    "COM/LPT number\n"
    "   -t[est]   = Test ports\n";

static const char kUsageConfig[] =
    "Config Option Parameters\n"
    "    -c[onfig]:lpt[1|2|3]=[spp|bpp|ppf|epp|ecp]\n"
    "    e.g., -config:lpt=spp would set all LPT ports to SPP\n"
    "    e.g., -c:lpt1=spp would set lpt1 to SPP\n"
    "    e.g., -c:lpt1=spp,lpt2=bpp would set lpt1 to SPP and lpt2=BPP\n";

void PrintUsage(const char* message)
{
    Print("%sUsage : Tarvokin [<options>]\r\n", message ? message : "");
    if (!message)
        Print("By default, Tarvokin displays COM/LPT ports.\n");
    Print("%s", kUsageOptions);
    if (g_Run.OptVerbose)
        Print("   -v[erbose] = Verbose\n");
    Print("%s", kUsageConfig);
}
