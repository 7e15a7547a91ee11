// A message: a command code and named fields, each holding one or more values of one type.
#ifndef _MESSAGE_H
#define _MESSAGE_H

#include <SupportDefs.h>

class BDataIO;

// Longest field name, without its terminator.
#define B_FIELD_NAME_LENGTH 255

class BMessage {
public:
    uint32 what;

    BMessage();
    explicit BMessage(uint32 what);
    BMessage(const BMessage& other);
    BMessage& operator=(const BMessage& other);
    virtual ~BMessage();

    // Fields. A name holds values of one type only; adding a value of another type gives
    // B_BAD_TYPE. Looking up an absent name gives B_NAME_NOT_FOUND, a name of another type
    // B_BAD_TYPE, an index past the values B_BAD_INDEX.
    status_t AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
        bool isFixedSize = true, int32 count = 1);
    status_t FindData(const char* name, type_code type, int32 index, const void** data,
        ssize_t* numBytes) const;
    status_t FindData(const char* name, type_code type, const void** data, ssize_t* numBytes) const;
    status_t ReplaceData(const char* name, type_code type, int32 index, const void* data,
        ssize_t numBytes);
    status_t ReplaceData(const char* name, type_code type, const void* data, ssize_t numBytes);

    status_t AddBool(const char* name, bool value);
    status_t AddInt8(const char* name, int8 value);
    status_t AddInt16(const char* name, int16 value);
    status_t AddInt32(const char* name, int32 value);
    status_t AddInt64(const char* name, int64 value);
    status_t AddFloat(const char* name, float value);
    status_t AddDouble(const char* name, double value);
    status_t AddString(const char* name, const char* value);
    status_t AddMessage(const char* name, const BMessage* message);

    status_t FindBool(const char* name, bool* value) const;
    status_t FindBool(const char* name, int32 index, bool* value) const;
    status_t FindInt8(const char* name, int8* value) const;
    status_t FindInt8(const char* name, int32 index, int8* value) const;
    status_t FindInt16(const char* name, int16* value) const;
    status_t FindInt16(const char* name, int32 index, int16* value) const;
    status_t FindInt32(const char* name, int32* value) const;
    status_t FindInt32(const char* name, int32 index, int32* value) const;
    status_t FindInt64(const char* name, int64* value) const;
    status_t FindInt64(const char* name, int32 index, int64* value) const;
    status_t FindFloat(const char* name, float* value) const;
    status_t FindFloat(const char* name, int32 index, float* value) const;
    status_t FindDouble(const char* name, double* value) const;
    status_t FindDouble(const char* name, int32 index, double* value) const;
    status_t FindString(const char* name, const char** value) const;
    status_t FindString(const char* name, int32 index, const char** value) const;
    status_t FindMessage(const char* name, BMessage* message) const;
    status_t FindMessage(const char* name, int32 index, BMessage* message) const;

    status_t ReplaceBool(const char* name, bool value);
    status_t ReplaceBool(const char* name, int32 index, bool value);
    status_t ReplaceInt32(const char* name, int32 value);
    status_t ReplaceInt32(const char* name, int32 index, int32 value);
    status_t ReplaceFloat(const char* name, float value);
    status_t ReplaceString(const char* name, const char* value);

    bool HasData(const char* name, type_code type, int32 index = 0) const;

    // Removes one value (later values move down) or the whole field.
    status_t RemoveData(const char* name, int32 index = 0);
    status_t RemoveName(const char* name);
    status_t MakeEmpty();
    bool IsEmpty() const;

    // Introspection: the index-th field of the given type (B_ANY_TYPE for all), in the
    // order the fields were added.
    int32 CountNames(type_code type) const;
    status_t GetInfo(type_code type, int32 index, const char** name, type_code* typeFound,
        int32* countFound = NULL) const;
    status_t GetInfo(const char* name, type_code* typeFound, int32* countFound = NULL) const;

    // The flattened form (described in docs/message-format.md).
    ssize_t FlattenedSize() const;
    [[nodiscard]] status_t Flatten(char* buffer, ssize_t size) const;
    [[nodiscard]] status_t Flatten(BDataIO* stream, ssize_t* size = NULL) const;
    // Reads one flattened message from the stream. On any failure the message is unchanged.
    [[nodiscard]] status_t Unflatten(BDataIO* stream);
    // Reads one flattened message from the first size bytes of buffer.
    [[nodiscard]] status_t Unflatten(const void* buffer, size_t size);

    // Writes a readable dump to standard output.
    void PrintToStream() const;

private:
    struct Field;
    struct Data;

    Field* FindField(const char* name) const;
    status_t LocateValue(const char* name, type_code type, int32 index, const void** data,
        ssize_t* size) const;

    Data* data;
};

#endif
