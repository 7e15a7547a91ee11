// A translator built on the translator base whose hooks only record how they were called.
#ifndef PROBE_TRANSLATOR_H
#define PROBE_TRANSLATOR_H

#include "BaseTranslator.h"

#include <string>

enum ProbeHook { kNoHook, kIdentifyHook, kTranslateHook };

struct ProbeCall {
    ProbeHook hook = kNoHook;
    uint32 outputType = 0;
    int32 sourceKind = -2;
    off_t sourcePosition = -1;
};

extern const TranSetting kProbeSettings[2];
extern const translation_format kProbeInputs[2];

class ProbeTranslator : public BaseTranslator {
public:
    static const uint32 kType = 'PRBE';

    explicit ProbeTranslator(uint32 group = B_TRANSLATOR_BITMAP, int32 version = 0x123,
        const translation_format* inputs = kProbeInputs, int32 inputCount = 2,
        const char* settingsFile = "Probe_Settings");

    ProbeCall last;
    bool keepSettings = false; // the view hook then keeps its reference
    TranslatorSettings* keptSettings = nullptr;
    int viewRequests = 0;

    TranslatorSettings* Settings() { return settingsStore; }

protected:
    ~ProbeTranslator() override {}

    status_t DerivedIdentify(BPositionIO* source, const translation_format*, BMessage*,
        translator_info*, uint32 outputType) override;
    status_t DerivedTranslate(BPositionIO* source, const translator_info*, BMessage*,
        uint32 outputType, BPositionIO*, int32 sourceKind) override;
    BView* NewConfigView(TranslatorSettings* settings) override;
};

// The hooks' answer, so that routing to them is visible in the result.
const status_t kProbeHookResult = 12345;

#endif
