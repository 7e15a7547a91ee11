// Typed, numbered and named pieces of data that a file carries: a program or library keeps
// them in its ".resources" section, a resource file consists of the container alone. The
// container's layout is described in docs/resources.md.
#ifndef _RESOURCES_H
#define _RESOURCES_H

#include <DataIO.h>
#include <SupportDefs.h>

#include <memory>

// The section of an ELF file that holds its resource container.
#define B_RESOURCES_SECTION_NAME ".resources"

class BResources {
public:
    BResources();
    explicit BResources(BPositionIO* file);
    ~BResources();

    // Reads the resources of file. B_OK (also for a container without entries);
    // B_ENTRY_NOT_FOUND when the file carries no resource container; B_BAD_DATA when the
    // container or the file's section table is damaged; a stream error as it came. On
    // failure the object holds no resources.
    [[nodiscard]] status_t SetTo(BPositionIO* file);
    void Unset();
    [[nodiscard]] status_t InitCheck() const;
    // Why the last SetTo failed, in a few words; empty after success.
    const char* ErrorDetail() const;

    int32 CountResources() const;
    // The index-th resource, in container order.
    bool GetResourceInfo(int32 index, type_code* type, int32* id, const char** name,
        size_t* length) const;
    bool HasResource(type_code type, int32 id) const;
    bool HasResource(type_code type, const char* name) const;
    // The resource's bytes, owned by this object; NULL when there is none.
    const void* LoadResource(type_code type, int32 id, size_t* length) const;
    const void* LoadResource(type_code type, const char* name, size_t* length) const;

    // Builds a container in memory. B_NAME_IN_USE when type and id are taken, B_BAD_VALUE
    // for a name longer than 255 bytes or data larger than a container may hold.
    status_t AddResource(type_code type, int32 id, const void* data, size_t length,
        const char* name = NULL);
    status_t RemoveResource(type_code type, int32 id);
    // Writes the container, as a file's resource section holds it.
    [[nodiscard]] status_t WriteContainer(BDataIO* stream) const;

private:
    BResources(const BResources&);
    BResources& operator=(const BResources&);

    struct Private;
    std::unique_ptr<Private> resourceData;
};

#endif
