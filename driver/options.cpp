#include "driver/options.h"

#include "driver/console.h"
#include "driver/custom_base.h"
#include "driver/lpt_modes.h"
#include "platform/platform.h"

int16_t g_OptAdd;
int16_t g_OptConfig;
int16_t g_OptDelete;
int16_t g_OptRemap;
int16_t g_OptFile;
int16_t g_OptSilent;
int16_t g_OptTest;
int16_t g_OptUnused;
int16_t g_OptVerbose;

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

struct OptionWord {
    const char* word;
    uint8_t prefixOnly;  // 1: the word only has to begin with it
    uint8_t action;
};

// Matched top to bottom; the first matching row acts.
static const OptionWord kOptionWords[] = {
    {"-a", 0, ACTION_ADD},         {"-add", 0, ACTION_ADD},
    {"-c:", 1, ACTION_CONFIG},     {"-config:", 1, ACTION_CONFIG},
    {"-h", 0, ACTION_HELP},        {"-help", 0, ACTION_HELP},
    {"-?", 0, ACTION_HELP},        {"?", 0, ACTION_HELP},
    {"-d", 0, ACTION_DELETE},      {"-delete", 0, ACTION_DELETE},
    {"-r", 0, ACTION_REMAP},       {"-remap", 0, ACTION_REMAP},
    {"-f", 0, ACTION_FILE},        {"-file", 0, ACTION_FILE},
    {"-s", 0, ACTION_SILENT},      {"-silent", 0, ACTION_SILENT},
    {"-t", 0, ACTION_TEST},        {"-test", 0, ACTION_TEST},
    {"-u", 0, ACTION_UNUSED},      {"-unused", 0, ACTION_UNUSED},
    {"-v", 0, ACTION_VERBOSE},     {"-verbose", 0, ACTION_VERBOSE},
};

static void LowerCaseInPlace(char* word)
{
    for (; *word; word++) {
        if (*word >= 'A' && *word <= 'Z')
            *word = (char)(*word + 0x20);
    }
}

// Whole-word match compares the terminating NUL too; a prefix match stops
// at the end of the option word.
static int WordMatches(const char* word, const OptionWord& option)
{
    const char* expected = option.word;
    for (; *expected; expected++, word++) {
        if (*word != *expected)
            return 0;
    }
    return option.prefixOnly || *word == '\0';
}

static void ApplyOption(uint8_t action, char* word)
{
    switch (action) {
    case ACTION_ADD: g_OptAdd = 1; break;
    case ACTION_CONFIG:
        g_OptConfig = 1;
        ParseLptModes(word);
        break;
    case ACTION_HELP: PrintUsage(0);
    case ACTION_DELETE: g_OptDelete = 1; break;
    case ACTION_REMAP: g_OptRemap = 1; break;
    case ACTION_FILE:
        g_OptFile = 1;
        g_OptRemap = 1;
        break;
    case ACTION_SILENT: g_OptSilent = 1; break;
    case ACTION_TEST: g_OptTest = 1; break;
    case ACTION_UNUSED: g_OptUnused = 1; break;
    case ACTION_VERBOSE: g_OptVerbose = 1; break;
    }
}

static void ExamineWord(char* word)
{
    LowerCaseInPlace(word);
    for (const OptionWord& option : kOptionWords) {
        if (WordMatches(word, option)) {
            ApplyOption(option.action, word);
            return;
        }
    }
    PrintUsage("Invalid Option\n");
}

static void CheckCombination()
{
    if (g_OptDelete) {
        if (g_OptAdd)
            PrintUsage("Inconsistent options -add -delete\n");
        if (g_OptRemap)
            PrintUsage("Inconsistent options -remap -delete\n");
        if (g_OptUnused)
            PrintUsage("Inconsistent options -unused -delete\n");
    }
    if (g_OptRemap && !g_OptAdd)
        PrintUsage("Remap needs -add option.\nUse : Tarvokin -add -remap\n");
    if (g_OptFile)
        ReadCustomBaseFile();
    if (g_OptUnused && (!g_OptAdd || (!g_OptRemap && !g_OptFile)))
        PrintUsage("RemapUnused needs -add -remap options.\n"
                   "Use : Tarvokin -add -remap -unused\n");
    if (g_OptTest && g_OptSilent)
        PrintUsage("Inconsistent options -test -silent\n");
    if (g_OptSilent)
        g_OptVerbose = 0;
}

void ParseOptions(int16_t argc, char** argv)
{
    for (int16_t i = 1; i < argc; i++)
        ExamineWord(argv[i]);
    CheckCombination();
}

static const char* const kUsageOptions[] = {
    "Options\n",
    "   -a[dd]    = Add Varnel Ports\n",
    "   -c[onfig]:<parameters>    = Configure Varnel Ports\n",
    "   -d[elete] = Delete Varnel Ports\n",
    "   -r[emap]  = Remap Varnel ports to legacy ports\n",
    "   -f[ile]   = Remap Varnel ports to legacy(Custom IO-Base) ports\n",
    "   -s[ilent] = Silent mode\n",
    "   -u[nused] = remap to all Unused legacy port i/o base, without consideration of "
    "COM/LPT number\n",
    "   -t[est]   = Test ports\n",
};

static const char* const kUsageConfig[] = {
    "Config Option Parameters\n",
    "    -c[onfig]:lpt[1|2|3]=[spp|bpp|ppf|epp|ecp]\n",
    "    e.g., -config:lpt=spp would set all LPT ports to SPP\n",
    "    e.g., -c:lpt1=spp would set lpt1 to SPP\n",
    "    e.g., -c:lpt1=spp,lpt2=bpp would set lpt1 to SPP and lpt2=BPP\n",
};

void PrintUsage(const char* message)
{
    if (message)
        Print("%s", message);
    Print("Usage : Tarvokin [<options>]\r\n");
    if (!message)
        Print("By default, Tarvokin displays COM/LPT ports.\n");
    for (const char* line : kUsageOptions)
        Print("%s", line);
    if (g_OptVerbose)
        Print("   -v[erbose] = Verbose\n");
    for (const char* line : kUsageConfig)
        Print("%s", line);
    PlatformExit(0);
}
