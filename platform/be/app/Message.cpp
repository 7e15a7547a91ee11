/*
 * Keeps a message as a command code plus an ordered list of named fields, each holding values of
 * one type as raw bytes, and converts the whole to and from a flat byte form. The typed accessors
 * go through AddData, LocateValue and ReplaceData, where types, sizes and indexes are checked.
 * Flattening measures the message first, then writes header and body; unflattening parses into a
 * fresh field list and puts it in place only once it has proved well formed. Adding, replacing and
 * parsing share valid_value, so readers can copy or print a value without checking its size again.
 * Pointers handed out by the find methods point into the message and last only until it changes.
 */
#include <Message.h>

#include <DataIO.h>

#include <ctype.h>
#include <new>
#include <stdio.h>
#include <string.h>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// The layout of the flattened form is described in docs/message-format.md.

namespace {

const uint8 kFlatMagic[4] = {'B', 'M', 'S', 'G'};
const uint32 kFlatVersion = 1;
// Magic, version, command code, field count and body size at four bytes each: 5 * 4 = 20. Flatten
// writes them in this order and parse_header reads them at the matching offsets.
const size_t kFlatHeaderSize = 20;
// The one flag bit that is written; parse_fields ignores the other bits of the flags byte.
const uint8 kFieldFixedSize = 0x01;
// Smallest possible field: name length, one name byte, type, flags, item count.
const size_t kMinFieldSize = 1 + 1 + 4 + 1 + 4;
// Flattened messages are bounded so that every size fits a 32-bit field.
const uint64 kMaxFlatSize = 0x7FFFFFFF;

typedef std::vector<uint8> Bytes;

// Size that every value of a known type must have, or 0 for types of any size.
size_t fixed_type_size(type_code type)
{
    switch (type) {
    case B_BOOL_TYPE:
    case B_INT8_TYPE:
    case B_UINT8_TYPE:
    case B_CHAR_TYPE:
        return 1;
    case B_INT16_TYPE:
    case B_UINT16_TYPE:
        return 2;
    case B_INT32_TYPE:
    case B_UINT32_TYPE:
    case B_FLOAT_TYPE:
    case B_RGB_COLOR_TYPE:
        return 4;
    case B_INT64_TYPE:
    case B_UINT64_TYPE:
    case B_DOUBLE_TYPE:
    case B_OFF_T_TYPE:
    case B_POINT_TYPE:
        return 8;
    case B_RECT_TYPE:
        return 16;
    default:
        return 0;
    }
}

// The gate for every value that is added, replaced or parsed. The size is tested before any byte
// is read, so an empty value with a null pointer is never dereferenced.
bool valid_value(type_code type, const uint8* bytes, size_t size)
{
    // FindBool hands the byte out as a bool, which may hold nothing but 0 or 1.
    if (type == B_BOOL_TYPE)
        return size == 1 && bytes[0] <= 1;
    size_t fixed = fixed_type_size(type);
    if (fixed != 0)
        return size == fixed;
    // The last byte must be NUL because FindString hands out a bare pointer to these bytes. Even
    // an empty string therefore takes one byte; a NUL in the middle is accepted and cuts the text
    // short for C callers.
    if (type == B_STRING_TYPE || type == B_MIME_STRING_TYPE)
        return size > 0 && bytes[size - 1] == '\0';
    // Other types pass with any content, including none. A nested message is one of these: its
    // bytes are parsed only when FindMessage unflattens them.
    return true;
}

bool valid_name(const char* name)
{
    // The flattened form keeps the name's length in one byte, so the limit must stay at or below
    // 255.
    return name != NULL && name[0] != '\0' && strlen(name) <= B_FIELD_NAME_LENGTH;
}

uint32 get_u32(const uint8* p)
{
    // Building the number byte by byte works at any address, aligned or not. The bytes 01 02 00 00
    // give 1 + (2 << 8) = 513.
    return uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24;
}

void put_u32(Bytes& out, uint32 value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8(value >> shift));
}

// Reads little-endian values from a bounded buffer; every read checks what is left.
class FlatReader {
public:
    FlatReader(const uint8* data, size_t size) : data(data), size(size), offset(0) {}

    // The offset never passes size, since each read compares its length with Left() before
    // advancing; the subtraction therefore cannot wrap.
    size_t Left() const { return size - offset; }

    bool U8(uint8* value)
    {
        if (Left() < 1)
            return false;
        *value = data[offset++];
        return true;
    }

    bool U32(uint32* value)
    {
        if (Left() < 4)
            return false;
        *value = get_u32(data + offset);
        offset += 4;
        return true;
    }

    // Lends a pointer into the buffer instead of copying, so the result is valid only as long as
    // the buffer is. A count of zero succeeds and leaves the offset where it was.
    bool Take(size_t count, const uint8** bytes)
    {
        if (Left() < count)
            return false;
        *bytes = data + offset;
        offset += count;
        return true;
    }

private:
    const uint8* data;
    size_t size;
    size_t offset;
};

} // namespace

// One named entry. The type applies to all items, and fixedSize makes AddData and parse_fields
// compare a further item's size with that of the first.
struct BMessage::Field {
    std::string name;
    type_code type;
    bool fixedSize;
    std::vector<Bytes> items;
};

// Fields stay in the order they were added, which GetInfo's indexes and the flattened form follow.
// Names are unique: AddData extends an existing field and parse_fields rejects duplicates.
struct BMessage::Data {
    std::vector<Field> fields;
};

BMessage::BMessage() : what(0), data(new Data) {}

BMessage::BMessage(uint32 command) : what(command), data(new Data) {}

// Copies every field and value, so the two messages share no storage afterwards.
BMessage::BMessage(const BMessage& other) : what(other.what), data(new Data(*other.data)) {}

BMessage& BMessage::operator=(const BMessage& other)
{
    if (this != &other) {
        // The copy is made before the old data is deleted: if the allocation throws, this message
        // is still whole.
        Data* copy = new Data(*other.data);
        delete data;
        data = copy;
        what = other.what;
    }
    return *this;
}

BMessage::~BMessage()
{
    delete data;
}

// Searches linearly and compares names exactly, case included. The result points into the fields
// vector, so adding or removing a field may leave it dangling. NULL stands for both a null name
// and an unknown one.
BMessage::Field* BMessage::FindField(const char* name) const
{
    if (name == NULL)
        return NULL;
    for (Field& field : data->fields) {
        if (field.name == name)
            return &field;
    }
    return NULL;
}

// Appends a copy of the value to the named field, creating the field on first use. The unnamed
// last parameter has no effect. B_ANY_TYPE is refused because the lookups use it as a wildcard.
status_t BMessage::AddData(const char* name, type_code type, const void* value, ssize_t numBytes,
    bool isFixedSize, int32)
{
    if (!valid_name(name) || numBytes < 0 || (value == NULL && numBytes > 0) || type == B_ANY_TYPE)
        return B_BAD_VALUE;
    const uint8* bytes = static_cast<const uint8*>(value);
    if (!valid_value(type, bytes, (size_t)numBytes))
        return B_BAD_VALUE;
    try {
        Field* field = FindField(name);
        // The first value settles the field's type and fixedSize; on later calls the type must
        // match and isFixedSize is ignored. With a fixed-size field whose first item has 12 bytes,
        // adding one of 16 gives B_BAD_VALUE.
        if (field == NULL) {
            data->fields.push_back(Field{name, type, isFixedSize, {}});
            field = &data->fields.back();
        } else if (field->type != type) {
            return B_BAD_TYPE;
        } else if (field->fixedSize && !field->items.empty() &&
            field->items[0].size() != (size_t)numBytes) {
            return B_BAD_VALUE;
        }
        field->items.emplace_back(bytes, bytes + numBytes);
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
    return B_OK;
}

// The lookup shared by the find methods and HasData. It checks name, then type, then index, so the
// status names the first thing that failed. Either output may be NULL, and neither is written on
// failure. The pointer given back leads straight into the message's storage, without a copy.
status_t BMessage::LocateValue(const char* name, type_code type, int32 index, const void** value,
    ssize_t* size) const
{
    if (name == NULL)
        return B_BAD_VALUE;
    const Field* field = FindField(name);
    if (field == NULL)
        return B_NAME_NOT_FOUND;
    if (type != B_ANY_TYPE && field->type != type)
        return B_BAD_TYPE;
    if (index < 0 || (size_t)index >= field->items.size())
        return B_BAD_INDEX;
    const Bytes& item = field->items[index];
    if (value != NULL)
        *value = item.data();
    if (size != NULL)
        *size = item.size();
    return B_OK;
}

status_t BMessage::FindData(const char* name, type_code type, int32 index, const void** value,
    ssize_t* numBytes) const
{
    if (value == NULL)
        return B_BAD_VALUE;
    return LocateValue(name, type, index, value, numBytes);
}

status_t BMessage::FindData(const char* name, type_code type, const void** value,
    ssize_t* numBytes) const
{
    return FindData(name, type, 0, value, numBytes);
}

// Overwrites one existing value and never creates a field or an item. The type must be the field's
// own; B_ANY_TYPE is no wildcard here and yields B_BAD_TYPE. Assigning may move the item's
// storage, so pointers found earlier must not be used afterwards.
status_t BMessage::ReplaceData(const char* name, type_code type, int32 index, const void* value,
    ssize_t numBytes)
{
    if (name == NULL || numBytes < 0 || (value == NULL && numBytes > 0))
        return B_BAD_VALUE;
    Field* field = FindField(name);
    if (field == NULL)
        return B_NAME_NOT_FOUND;
    if (field->type != type)
        return B_BAD_TYPE;
    if (index < 0 || (size_t)index >= field->items.size())
        return B_BAD_INDEX;
    const uint8* bytes = static_cast<const uint8*>(value);
    if (!valid_value(type, bytes, (size_t)numBytes))
        return B_BAD_VALUE;
    try {
        field->items[index].assign(bytes, bytes + numBytes);
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
    return B_OK;
}

status_t BMessage::ReplaceData(const char* name, type_code type, const void* value,
    ssize_t numBytes)
{
    return ReplaceData(name, type, 0, value, numBytes);
}

// Typed accessors: each stores the value's bytes under its type code.
#define BMESSAGE_TYPED_ACCESSORS(Suffix, Type, TypeCode)                                           \
    status_t BMessage::Add##Suffix(const char* name, Type value)                                   \
    {                                                                                              \
        return AddData(name, TypeCode, &value, sizeof(value));                                     \
    }                                                                                              \
    status_t BMessage::Find##Suffix(const char* name, int32 index, Type* value) const              \
    {                                                                                              \
        if (value == NULL)                                                                         \
            return B_BAD_VALUE;                                                                    \
        const void* bytes;                                                                         \
        status_t status = LocateValue(name, TypeCode, index, &bytes, NULL);                        \
        if (status == B_OK)                                                                        \
            memcpy(value, bytes, sizeof(*value));                                                  \
        return status;                                                                             \
    }                                                                                              \
    status_t BMessage::Find##Suffix(const char* name, Type* value) const                           \
    {                                                                                              \
        return Find##Suffix(name, 0, value);                                                       \
    }

// The finders copy sizeof(*value) bytes without looking at the stored size. This holds because
// valid_value has forced each of these types to its exact size; a new type added here needs an
// entry in fixed_type_size too.
BMESSAGE_TYPED_ACCESSORS(Bool, bool, B_BOOL_TYPE)
BMESSAGE_TYPED_ACCESSORS(Int8, int8, B_INT8_TYPE)
BMESSAGE_TYPED_ACCESSORS(Int16, int16, B_INT16_TYPE)
BMESSAGE_TYPED_ACCESSORS(Int32, int32, B_INT32_TYPE)
BMESSAGE_TYPED_ACCESSORS(Int64, int64, B_INT64_TYPE)
BMESSAGE_TYPED_ACCESSORS(Float, float, B_FLOAT_TYPE)
BMESSAGE_TYPED_ACCESSORS(Double, double, B_DOUBLE_TYPE)

#undef BMESSAGE_TYPED_ACCESSORS

status_t BMessage::AddString(const char* name, const char* value)
{
    if (value == NULL)
        return B_BAD_VALUE;
    // The added one stores the terminating NUL, which valid_value demands. The size is not fixed,
    // so strings of different lengths can share a field.
    return AddData(name, B_STRING_TYPE, value, strlen(value) + 1, false);
}

status_t BMessage::FindString(const char* name, int32 index, const char** value) const
{
    if (value == NULL)
        return B_BAD_VALUE;
    const void* bytes;
    status_t status = LocateValue(name, B_STRING_TYPE, index, &bytes, NULL);
    // The caller gets the message's own bytes and must not free them; they go away when the value
    // or the message does.
    if (status == B_OK)
        *value = static_cast<const char*>(bytes);
    return status;
}

status_t BMessage::FindString(const char* name, const char** value) const
{
    return FindString(name, 0, value);
}

status_t BMessage::AddMessage(const char* name, const BMessage* message)
{
    if (message == NULL)
        return B_BAD_VALUE;
    // The nested message is stored as its flattened bytes, a snapshot that later changes to the
    // original do not reach. Since those bytes are built in a separate buffer, a message can even
    // be added to itself.
    ssize_t size = message->FlattenedSize();
    if (size < 0)
        return size;
    try {
        std::vector<char> flat(size);
        status_t status = message->Flatten(flat.data(), size);
        if (status != B_OK)
            return status;
        return AddData(name, B_MESSAGE_TYPE, flat.data(), size, false);
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
}

status_t BMessage::FindMessage(const char* name, int32 index, BMessage* message) const
{
    if (message == NULL)
        return B_BAD_VALUE;
    const void* bytes;
    ssize_t size;
    status_t status = LocateValue(name, B_MESSAGE_TYPE, index, &bytes, &size);
    if (status != B_OK)
        return status;
    // Unflatten finishes parsing before it drops the old contents, so message may be this very
    // object, and it keeps its previous contents when the stored bytes prove malformed.
    return message->Unflatten(bytes, size);
}

status_t BMessage::FindMessage(const char* name, BMessage* message) const
{
    return FindMessage(name, 0, message);
}

status_t BMessage::ReplaceBool(const char* name, int32 index, bool value)
{
    return ReplaceData(name, B_BOOL_TYPE, index, &value, sizeof(value));
}

status_t BMessage::ReplaceBool(const char* name, bool value)
{
    return ReplaceBool(name, 0, value);
}

status_t BMessage::ReplaceInt32(const char* name, int32 index, int32 value)
{
    return ReplaceData(name, B_INT32_TYPE, index, &value, sizeof(value));
}

status_t BMessage::ReplaceInt32(const char* name, int32 value)
{
    return ReplaceInt32(name, 0, value);
}

status_t BMessage::ReplaceFloat(const char* name, float value)
{
    return ReplaceData(name, B_FLOAT_TYPE, 0, &value, sizeof(value));
}

status_t BMessage::ReplaceString(const char* name, const char* value)
{
    if (value == NULL)
        return B_BAD_VALUE;
    return ReplaceData(name, B_STRING_TYPE, 0, value, strlen(value) + 1);
}

bool BMessage::HasData(const char* name, type_code type, int32 index) const
{
    // The null outputs turn the lookup into a mere test; B_ANY_TYPE accepts a field of any type.
    return LocateValue(name, type, index, NULL, NULL) == B_OK;
}

status_t BMessage::RemoveData(const char* name, int32 index)
{
    if (name == NULL)
        return B_BAD_VALUE;
    Field* field = FindField(name);
    if (field == NULL)
        return B_NAME_NOT_FOUND;
    if (index < 0 || (size_t)index >= field->items.size())
        return B_BAD_INDEX;
    // Later items move down by one, so a loop that removes several should run from the highest
    // index to the lowest.
    field->items.erase(field->items.begin() + index);
    // A field goes with its last item. This keeps the name out of CountNames and out of the
    // flattened form, where parse_fields rejects a field with zero items.
    if (field->items.empty())
        return RemoveName(name);
    return B_OK;
}

status_t BMessage::RemoveName(const char* name)
{
    if (name == NULL)
        return B_BAD_VALUE;
    for (auto it = data->fields.begin(); it != data->fields.end(); ++it) {
        if (it->name == name) {
            data->fields.erase(it);
            return B_OK;
        }
    }
    return B_NAME_NOT_FOUND;
}

status_t BMessage::MakeEmpty()
{
    // Only the fields go; the command code in what stays.
    data->fields.clear();
    return B_OK;
}

bool BMessage::IsEmpty() const
{
    return data->fields.empty();
}

// Counts fields, not values: one field holding five numbers counts once.
int32 BMessage::CountNames(type_code type) const
{
    int32 count = 0;
    for (const Field& field : data->fields) {
        if (type == B_ANY_TYPE || field.type == type)
            count++;
    }
    return count;
}

// The index runs over the fields of the requested type only. With fields a (int32), b (string) and
// c (int32), asking for B_INT32_TYPE at index 1 gives c. The name handed out belongs to the field
// and is not a copy.
status_t BMessage::GetInfo(type_code type, int32 index, const char** name, type_code* typeFound,
    int32* countFound) const
{
    if (index < 0)
        return B_BAD_INDEX;
    int32 seen = 0;
    for (const Field& field : data->fields) {
        if (type != B_ANY_TYPE && field.type != type)
            continue;
        if (seen++ == index) {
            if (name != NULL)
                *name = field.name.c_str();
            if (typeFound != NULL)
                *typeFound = field.type;
            if (countFound != NULL)
                *countFound = (int32)field.items.size();
            return B_OK;
        }
    }
    // B_BAD_TYPE means that nothing matched at all, which includes an empty message asked with
    // B_ANY_TYPE; B_BAD_INDEX means there were matches, but too few.
    return seen == 0 ? B_BAD_TYPE : B_BAD_INDEX;
}

status_t BMessage::GetInfo(const char* name, type_code* typeFound, int32* countFound) const
{
    if (name == NULL)
        return B_BAD_VALUE;
    const Field* field = FindField(name);
    if (field == NULL)
        return B_NAME_NOT_FOUND;
    if (typeFound != NULL)
        *typeFound = field->type;
    if (countFound != NULL)
        *countFound = (int32)field->items.size();
    return B_OK;
}

// Must mirror what Flatten writes, byte for byte, as the body size and the capacity check are
// derived from it. A message with one int32 field named "x" takes 20 for the header, 1 + 1 + 4 + 1
// + 4 = 11 for the field and 4 + 4 = 8 for the item, 39 in all. The sum is kept in 64 bits and
// tested after each field, and a message over the limit gives B_BAD_VALUE.
ssize_t BMessage::FlattenedSize() const
{
    uint64 size = kFlatHeaderSize;
    for (const Field& field : data->fields) {
        size += 1 + field.name.size() + 4 + 1 + 4;
        for (const Bytes& item : field.items)
            size += 4 + item.size();
        if (size > kMaxFlatSize)
            return B_BAD_VALUE;
    }
    return (ssize_t)size;
}

status_t BMessage::Flatten(char* buffer, ssize_t size) const
{
    if (buffer == NULL)
        return B_BAD_VALUE;
    ssize_t needed = FlattenedSize();
    if (needed < 0)
        return needed;
    if (size < needed)
        return B_BAD_VALUE;
    try {
        // The form is assembled here and copied out in one go, so the caller's buffer stays
        // untouched if memory runs out. A larger buffer is fine; the bytes beyond needed are left
        // alone.
        Bytes flat;
        flat.reserve(needed);
        flat.insert(flat.end(), kFlatMagic, kFlatMagic + 4);
        put_u32(flat, kFlatVersion);
        put_u32(flat, what);
        put_u32(flat, (uint32)data->fields.size());
        // The body size leaves out the header: 39 - 20 = 19 for the one-field example in
        // FlattenedSize.
        put_u32(flat, (uint32)(needed - kFlatHeaderSize));
        for (const Field& field : data->fields) {
            flat.push_back((uint8)field.name.size());
            flat.insert(flat.end(), field.name.begin(), field.name.end());
            put_u32(flat, field.type);
            flat.push_back(field.fixedSize ? kFieldFixedSize : 0);
            put_u32(flat, (uint32)field.items.size());
            for (const Bytes& item : field.items) {
                // Lengths and counts are little-endian, but the item's bytes go out exactly as
                // they are stored, without conversion.
                put_u32(flat, (uint32)item.size());
                flat.insert(flat.end(), item.begin(), item.end());
            }
        }
        memcpy(buffer, flat.data(), flat.size());
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
    return B_OK;
}

status_t BMessage::Flatten(BDataIO* stream, ssize_t* size) const
{
    if (stream == NULL)
        return B_BAD_VALUE;
    ssize_t needed = FlattenedSize();
    if (needed < 0)
        return needed;
    try {
        // Flattening to memory first means that nothing reaches the stream if the message cannot
        // be flattened. The size is reported only after the whole write has succeeded.
        std::vector<char> flat(needed);
        status_t status = Flatten(flat.data(), needed);
        if (status != B_OK)
            return status;
        status = stream->WriteExactly(flat.data(), needed);
        if (status != B_OK)
            return status;
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
    if (size != NULL)
        *size = needed;
    return B_OK;
}

namespace {

// Parses the fields of a flattened body into fields; false when anything is malformed.
template<typename FieldType>
bool parse_fields(FlatReader& reader, uint32 fieldCount, std::vector<FieldType>& fields)
{
    // Checked before reserving, so a huge count cannot claim memory the input does not justify.
    // With 19 bytes left, 19 / 11 allows one field at most.
    if (fieldCount > reader.Left() / kMinFieldSize)
        return false;
    fields.reserve(fieldCount);
    std::unordered_set<std::string_view> names;
    names.reserve(fieldCount);
    for (uint32 i = 0; i < fieldCount; i++) {
        uint8 nameLength;
        const uint8* name;
        uint32 type;
        uint8 flags;
        uint32 itemCount;
        // The order follows the layout, and the first failed read ends the chain, so none of the
        // variables is used before it has been set.
        if (!reader.U8(&nameLength) || nameLength == 0 || !reader.Take(nameLength, &name) ||
            !reader.U32(&type) || !reader.U8(&flags) || !reader.U32(&itemCount))
            return false;
        // A NUL inside a name would make it unreachable for FindField, which compares with a C
        // string. Each item needs at least its four-byte length, which bounds itemCount before the
        // reserve below.
        if (memchr(name, '\0', nameLength) != NULL || itemCount == 0 ||
            itemCount > reader.Left() / 4 || type == B_ANY_TYPE)
            return false;
        // The names stay in the reader's buffer for the whole parse, so the set can point
        // into it; a set keeps the check for duplicates linear in the number of fields.
        std::string_view fieldName(reinterpret_cast<const char*>(name), nameLength);
        if (!names.insert(fieldName).second)
            return false;
        FieldType field{std::string(fieldName), type, (flags & kFieldFixedSize) != 0, {}};
        field.items.reserve(itemCount);
        for (uint32 j = 0; j < itemCount; j++) {
            uint32 itemSize;
            const uint8* bytes;
            // Applying AddData's value check here is what lets the typed finders and print_value
            // rely on sizes in messages that came from outside.
            if (!reader.U32(&itemSize) || !reader.Take(itemSize, &bytes) ||
                !valid_value(type, bytes, itemSize))
                return false;
            if (field.fixedSize && j > 0 && itemSize != field.items[0].size())
                return false;
            field.items.emplace_back(bytes, bytes + itemSize);
        }
        fields.push_back(std::move(field));
    }
    // The body must be used up exactly; leftover bytes mean that the counts and the body size
    // disagree.
    return reader.Left() == 0;
}

// Checks a flattened header; gives the command code, field count and body size.
status_t parse_header(const uint8* header, uint32* what, uint32* fieldCount, uint32* bodySize)
{
    // Reads twenty bytes, which the caller must have made sure of. A wrong magic gets its own
    // status, so callers can tell foreign data from a damaged or unsupported message.
    if (memcmp(header, kFlatMagic, 4) != 0)
        return B_NOT_A_MESSAGE;
    if (get_u32(header + 4) != kFlatVersion)
        return B_BAD_DATA;
    *what = get_u32(header + 8);
    *fieldCount = get_u32(header + 12);
    *bodySize = get_u32(header + 16);
    // Keeps header plus body within the limit that FlattenedSize enforces. Subtracting on the
    // constant side avoids an overflow in the sum.
    if (*bodySize > kMaxFlatSize - kFlatHeaderSize)
        return B_BAD_DATA;
    return B_OK;
}

} // namespace

// Either replaces the whole message, command code included, or returns an error and leaves it as
// it was. Bytes after the stated body are ignored, so the buffer may be longer than the message.
status_t BMessage::Unflatten(const void* buffer, size_t size)
{
    if (buffer == NULL)
        return B_BAD_VALUE;
    const uint8* bytes = static_cast<const uint8*>(buffer);
    if (size < kFlatHeaderSize)
        return B_BAD_DATA;
    uint32 command, fieldCount, bodySize;
    status_t status = parse_header(bytes, &command, &fieldCount, &bodySize);
    if (status != B_OK)
        return status;
    if (bodySize > size - kFlatHeaderSize)
        return B_BAD_DATA;
    try {
        Data* parsed = new Data;
        FlatReader reader(bytes + kFlatHeaderSize, bodySize);
        if (!parse_fields(reader, fieldCount, parsed->fields)) {
            delete parsed;
            return B_BAD_DATA;
        }
        // Nothing reads the input past this point, which matters because the buffer may lie inside
        // the data being deleted.
        delete data;
        data = parsed;
        what = command;
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
    return B_OK;
}

status_t BMessage::Unflatten(BDataIO* stream)
{
    if (stream == NULL)
        return B_BAD_VALUE;
    uint8 header[kFlatHeaderSize];
    // Takes just the header, then the body whose size it states, so what follows the message is
    // left in the stream.
    status_t status = stream->ReadExactly(header, sizeof(header));
    // An I/O error from the exact read is reported as bad data, as for a message cut short; other
    // errors pass through unchanged.
    if (status != B_OK)
        return status == B_IO_ERROR ? B_BAD_DATA : status;
    uint32 command, fieldCount, bodySize;
    status = parse_header(header, &command, &fieldCount, &bodySize);
    if (status != B_OK)
        return status;
    try {
        // The body grows only as bytes arrive, so a lying size costs no more than what
        // the stream really holds.
        Bytes flat(header, header + kFlatHeaderSize);
        size_t have = 0;
        while (have < bodySize) {
            size_t chunk = bodySize - have;
            // Steps start at 65536 and then match what has already arrived, so the buffer at most
            // doubles. A body of 200000 bytes is read as 65536, 65536 and 68928.
            size_t step = have < 65536 ? 65536 : have;
            if (chunk > step)
                chunk = step;
            flat.resize(kFlatHeaderSize + have + chunk);
            status = stream->ReadExactly(flat.data() + kFlatHeaderSize + have, chunk);
            if (status != B_OK)
                return status == B_IO_ERROR ? B_BAD_DATA : status;
            have += chunk;
        }
        // The header was kept at the front of the buffer, so the memory version can check and
        // parse the whole again.
        return Unflatten(flat.data(), flat.size());
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
}

namespace {

// Shows a code as four characters, highest byte first, with a dot for each unprintable one:
// 0x5F515251 prints as '_QRQ' and 1 as '....'.
void print_type_code(uint32 code)
{
    char text[5];
    for (int i = 0; i < 4; i++) {
        char c = char(code >> (24 - 8 * i));
        text[i] = isprint((unsigned char)c) ? c : '.';
    }
    text[4] = '\0';
    printf("'%s'", text);
}

void print_value(type_code type, const Bytes& item)
{
    const uint8* p = item.data();
    // The fixed-size reads and the %s depend on valid_value having checked size and terminator
    // when the item was stored.
    switch (type) {
    case B_BOOL_TYPE:
        printf("%s", p[0] ? "true" : "false");
        return;
    case B_INT32_TYPE: {
        int32 value;
        memcpy(&value, p, 4);
        printf("%d (0x%08x)", (int)value, (unsigned)value);
        return;
    }
    case B_FLOAT_TYPE: {
        float value;
        memcpy(&value, p, 4);
        printf("%g", value);
        return;
    }
    case B_STRING_TYPE:
    case B_MIME_STRING_TYPE:
        printf("\"%s\"", reinterpret_cast<const char*>(p));
        return;
    default:
        printf("%zu bytes", item.size());
        return;
    }
}

} // namespace

// Writes one line per value to standard output, the index restarting at zero for each field.
void BMessage::PrintToStream() const
{
    printf("BMessage(");
    print_type_code(what);
    printf(") {\n");
    for (const Field& field : data->fields) {
        for (size_t i = 0; i < field.items.size(); i++) {
            printf("    %s[%zu], type = ", field.name.c_str(), i);
            print_type_code(field.type);
            printf(", value = ");
            print_value(field.type, field.items[i]);
            printf("\n");
        }
    }
    printf("}\n");
}
