// The memory of a run over many files: what one conversion may hold at its peak, read from
// what identification reports of its input, and a budget that the conversions running at
// once share, so that large images run fewer at a time.
#ifndef TRANSLATE_MEMORY_BUDGET_H
#define TRANSLATE_MEMORY_BUDGET_H

#include <SupportDefs.h>

#include <condition_variable>
#include <mutex>
#include <string>

class BPositionIO;
class BTranslatorRoster;
struct Conversion;
struct Identification;

// The budget when none is given: a quarter of the physical memory, at most 1 GiB.
uint64 default_memory_budget();

// Reads a size such as 512M, 2G, 65536 or 1.5G (K, M and G are powers of 1024, in either
// case, with an optional B). False for anything else, and for 0.
bool parse_memory_size(const std::string& text, uint64& bytes);

// What the conversion may hold in memory at its peak: twice the largest bitmap its input
// gives (the reader's pixels beside the bitmap stream made of them, or that stream beside
// the writer's copy), bounded by the largest bitmap a translator makes, and a little for the
// rest. An input whose size cannot be known beforehand (a pipe, a format whose translator
// reports no size) counts as the largest.
uint64 conversion_memory(BTranslatorRoster& roster, const Conversion& conversion);
// The same for a file that is open already as input and identified already.
uint64 identified_memory(const Identification& identified, BPositionIO& input);

// Memory shared by the conversions of a run. A conversion waits until its share fits beside
// those running; one that does not fit even alone runs when nothing else does.
class MemoryBudget {
public:
    explicit MemoryBudget(uint64 total) : total(total) {}

    void Reserve(uint64 bytes);
    void Release(uint64 bytes);
    // The most that was reserved at once.
    uint64 Peak() const;

    // A share reserved for the scope it lives in.
    class Share {
    public:
        Share(MemoryBudget& budget, uint64 bytes) : budget(budget), bytes(bytes)
        {
            budget.Reserve(bytes);
        }
        ~Share() { budget.Release(bytes); }

    private:
        Share(const Share&);
        Share& operator=(const Share&);
        MemoryBudget& budget;
        uint64 bytes;
    };

private:
    uint64 total;
    uint64 inUse = 0;
    uint64 peak = 0;
    mutable std::mutex lock;
    std::condition_variable released;
};

#endif
