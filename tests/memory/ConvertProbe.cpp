// One conversion with the Quorven translator as an application that keeps its files in
// memory makes it: the input file read into a buffer, translated from a memory stream into
// a BMallocIO, the result written to the output file. Run as a process of its own, so that a
// test can take its peak resident memory; it prints that peak last.
//
//   convert_probe bits|ico IN OUT   translate IN to that type into OUT
//   convert_probe none IN OUT       everything but reading IN and translating: the baseline
//
// Exit status 0 when the translation answers B_OK (always for none), 1 when it answers
// anything else, 2 for a usage or file error. Output: "status S peak-kib K".
#include <DataIO.h>
#include <TranslatorFormats.h>

#include "Quorven.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

struct FreeDeleter {
    void operator()(void* memory) const { free(memory); }
};

// The peak resident memory of this program, in KiB: the kernel's high-water mark of its own
// address space (getrusage's figure would also count what the parent's address space held
// before this program was started in its place).
long peak_kib()
{
    FILE* status = fopen("/proc/self/status", "r");
    if (status == NULL)
        return -1;
    char line[256];
    long peak = -1;
    while (fgets(line, sizeof(line), status) != NULL) {
        if (strncmp(line, "VmHWM:", 6) == 0)
            peak = strtol(line + 6, NULL, 10);
    }
    fclose(status);
    return peak;
}

bool read_whole_file(const char* path, std::unique_ptr<uint8, FreeDeleter>& data, size_t& size)
{
    int file = open(path, O_RDONLY);
    struct stat info;
    if (file < 0 || fstat(file, &info) != 0) {
        if (file >= 0)
            close(file);
        return false;
    }
    size = (size_t)info.st_size;
    data.reset(static_cast<uint8*>(malloc(size == 0 ? 1 : size)));
    size_t done = 0;
    while (data && done < size) {
        ssize_t got = read(file, data.get() + done, size - done);
        if (got <= 0)
            break;
        done += (size_t)got;
    }
    close(file);
    return data && done == size;
}

bool write_whole_file(const char* path, const void* data, size_t size)
{
    int file = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file < 0)
        return false;
    const uint8* bytes = static_cast<const uint8*>(data);
    size_t done = 0;
    while (done < size) {
        ssize_t put = write(file, bytes + done, size - done);
        if (put <= 0)
            break;
        done += (size_t)put;
    }
    return close(file) == 0 && done == size;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: convert_probe bits|ico|none IN OUT\n");
        return 2;
    }
    BTranslator* translator = make_nth_translator(0, 0, 0);
    status_t status = B_OK;
    if (strcmp(argv[1], "none") != 0) {
        uint32 type = strcmp(argv[1], "ico") == 0 ? 'ICO ' : (uint32)B_TRANSLATOR_BITMAP;
        std::unique_ptr<uint8, FreeDeleter> input;
        size_t size = 0;
        if (!read_whole_file(argv[2], input, size)) {
            fprintf(stderr, "convert_probe: cannot read %s\n", argv[2]);
            return 2;
        }
        BMemoryIO source(input.get(), size);
        BMallocIO target;
        status = translator->Translate(&source, NULL, NULL, type, &target);
        if (!write_whole_file(argv[3], target.Buffer(), target.BufferLength())) {
            fprintf(stderr, "convert_probe: cannot write %s\n", argv[3]);
            return 2;
        }
    }
    translator->Release();
    printf("status %ld peak-kib %ld\n", (long)status, peak_kib());
    return status == B_OK ? 0 : 1;
}
