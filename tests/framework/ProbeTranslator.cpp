/*
 * Supplies a translator with small fixed tables whose hooks convert nothing: they note how they
 * were called and return kProbeHookResult. Tests read that note to see what the base passed on.
 */
#include "ProbeTranslator.h"

// The last value is the default. The constructor passes the number of rows as a plain 2, which
// must change with this table.
const TranSetting kProbeSettings[2] = {
    {"probe/flag", kSettingTypeBool, 1},
    {"probe/count", kSettingTypeInt32, 7},
};

// The bitmap row comes second, so the base has to search for it. Its MIME differs from the one the
// base reports, which shows that the base does not copy it.
const translation_format kProbeInputs[2] = {
    {ProbeTranslator::kType, B_TRANSLATOR_BITMAP, 0.4f, 0.6f, "image/x-probe", "Probe image"},
    {B_TRANSLATOR_BITMAP, B_TRANSLATOR_BITMAP, 0.7f, 0.8f, "x-be-bitmap", "Probe bitmap"},
};

static const translation_format kProbeOutputs[1] = {
    {ProbeTranslator::kType, B_TRANSLATOR_BITMAP, 0.5f, 0.5f, "image/x-probe", "Probe image"},
};

ProbeTranslator::ProbeTranslator(uint32 group, int32 version, const translation_format* inputs,
    int32 inputCount, const char* settingsFile)
    : BaseTranslator("Probe", "Probe Translator", version, inputs, inputCount, kProbeOutputs, 1,
          settingsFile, kProbeSettings, 2, group, kType)
{
}

status_t ProbeTranslator::DerivedIdentify(BPositionIO* source, const translation_format*, BMessage*,
    translator_info*, uint32 outputType)
{
    // -2 marks an identify call, which has no source kind, and differs from the -1, 0 and 1 of
    // translate calls.
    last = ProbeCall{kIdentifyHook, outputType, -2, source ? source->Position() : -1};
    return kProbeHookResult;
}

status_t ProbeTranslator::DerivedTranslate(BPositionIO* source, const translator_info*, BMessage*,
    uint32 outputType, BPositionIO*, int32 sourceKind)
{
    last = ProbeCall{kTranslateHook, outputType, sourceKind, source ? source->Position() : -1};
    return kProbeHookResult;
}

BView* ProbeTranslator::NewConfigView(TranslatorSettings* settings)
{
    viewRequests++;
    if (keepSettings) {
        // The hook keeps the reference it was handed, so whoever sets keepSettings must release
        // it.
        keptSettings = settings;
        return NULL;
    }
    return BaseTranslator::NewConfigView(settings);
}
