// A file that is written whole before anyone sees it. The bytes go into a temporary file
// beside the final place (an unnamed one where the file system allows, else a hidden named
// one), which is flushed to the disk (alone, or with a group of outputs, CommitTogether),
// renamed into place, and its folder flushed after (at once, or for a batch of outputs once
// per folder at the batch's end, BOutputFolders): a reader finds the old file or the new
// one, never part of one, and a crash leaves one of the two. Whatever is not committed
// goes: the temporary file is removed on a failure, when the object ends and, in a program
// that asks for it, on SIGINT, SIGTERM and SIGHUP; one that a process killed outright left
// behind is removed by the next output made in its folder. An entry that is not a regular
// file (a FIFO, a device, a terminal) may be written directly instead.
#ifndef _OUTPUT_FILE_H
#define _OUTPUT_FILE_H

#include <DataIO.h>

#include <sys/types.h>

class BOutputFolders;

// How SetTo treats what is already at the path.
enum {
    // A symbolic link as the last component is followed (to a file that need not exist
    // yet) and its target replaced: the link stays a link. Without it the entry itself is
    // replaced, whatever it is, and nothing is followed.
    B_OUTPUT_FOLLOW_LINK = 0x01,
    // The new file takes the replaced file's permission bits and group, and for root its
    // owner. Without it the new file has the bits of a file made anew.
    B_OUTPUT_KEEP_ATTRIBUTES = 0x02,
    // A file that may not be written is replaced all the same; without it SetTo refuses it
    // (B_PERMISSION_DENIED, step B_OUTPUT_STEP_READ_ONLY).
    B_OUTPUT_REPLACE_READ_ONLY = 0x04,
    // An entry that is neither a regular file nor a folder is opened and written directly,
    // never replaced (see Stream). The open does not wait: a FIFO that no process reads is
    // B_BUSTED_PIPE at once (step B_OUTPUT_STEP_NO_READER); the writes wait for the reader.
    B_OUTPUT_WRITE_OTHERS_DIRECTLY = 0x08,
};

// The step of an output's life that failed, for a message that says what could not be done.
enum output_file_step {
    B_OUTPUT_STEP_NONE,
    B_OUTPUT_STEP_CREATE,       // finding the folder and making the temporary file
    B_OUTPUT_STEP_OPEN,         // opening an entry written directly
    B_OUTPUT_STEP_CHECK,        // looking at the file to be replaced
    B_OUTPUT_STEP_READ_ONLY,    // the file to be replaced may not be written
    B_OUTPUT_STEP_WRITE,        // writing and flushing the new bytes
    B_OUTPUT_STEP_PLACE,        // putting the new file in place
    B_OUTPUT_STEP_FLUSH_FOLDER, // flushing the folder, after the new file took its place
    B_OUTPUT_STEP_NO_READER,    // opening a FIFO to be written directly that no process reads
};

class BOutputFile {
public:
    BOutputFile();
    // Discards whatever was not committed.
    ~BOutputFile();

    // Prepares a new file for path. A new file gets newFileMode less the umask. The
    // temporary file's hidden name is temporaryPrefix (its first 23 bytes) and 8 random
    // characters.
    [[nodiscard]] status_t SetTo(const char* path, uint32 flags, mode_t newFileMode = 0666,
        const char* temporaryPrefix = ".output-");
    // Writes to an open descriptor directly (standard output, say); an owned one is closed
    // by Commit or Discard.
    [[nodiscard]] status_t SetTo(int descriptor, bool owned);

    // Where the bytes go; NULL until a SetTo succeeded. A direct output holds what it is
    // given in memory up to 16 MiB, where a writer may go back over it, and then writes on
    // in order.
    BPositionIO* Stream() const;
    bool IsDirect() const;
    // The first failure of the system met while the stream was written, or B_OK.
    status_t WriteError() const;

    // Writes and flushes everything and puts the new file in place. After a failure at
    // B_OUTPUT_STEP_FLUSH_FOLDER the new file is in place all the same.
    [[nodiscard]] status_t Commit();
    // As Commit, but the folder is not flushed here: folders keeps it, and its Flush flushes
    // it once for every output committed so into it. Until then a crash may bring the old
    // file back (or none), never a part of either. A direct output ignores folders.
    [[nodiscard]] status_t Commit(BOutputFolders* folders);
    // Commits count files as Commit(folders) commits each, but flushes their data to the
    // disk together before the first takes its place: once for each file system, where one
    // call does for all of its files (syncfs), else file by file. When that flush fails,
    // each of its files is flushed alone, and only those that cannot be fail. results[i] is
    // the status of files[i], whose FailedStep tells the step.
    static void CommitTogether(BOutputFile* const* files, size_t count, BOutputFolders* folders,
        status_t* results);
    // How many outputs a program may hold written and uncommitted, for CommitTogether, beside
    // inProgress others that are being written: each holds two descriptors until committed,
    // and a named temporary file one of the slots that a signal's removal reads. At least 1.
    static size_t HeldLimit(size_t inProgress);
    // Removes the temporary file; an old file stays as it was.
    void Discard();
    // The step at which SetTo or Commit last failed.
    output_file_step FailedStep() const;

    // Makes SIGINT, SIGTERM and SIGHUP remove the named temporary file of every output not
    // committed or discarded yet, and then end the process as they would have. A program
    // calls it once, before it starts threads (a signal it ignores stays ignored); a library
    // leaves the signals to its host.
    static void RemoveTemporariesOnSignal();

private:
    BOutputFile(const BOutputFile&);
    BOutputFile& operator=(const BOutputFile&);

    struct Private;
    Private* d;
};

// The folders that a batch of outputs was put in, so that each is flushed to the disk once
// at the batch's end rather than once per file. Safe to share between threads.
class BOutputFolders {
public:
    BOutputFolders();
    // Closes the folders; what was not flushed is left to the system.
    ~BOutputFolders();

    // Flushes every folder kept since the last Flush, each once, and lets them go. The first
    // failure, B_OK when there was none; FailedFolder names its folder.
    [[nodiscard]] status_t Flush();
    // The folder whose flush failed last, as the output's path gave it; "" if none did.
    const char* FailedFolder() const;

private:
    friend class BOutputFile;
    BOutputFolders(const BOutputFolders&);
    BOutputFolders& operator=(const BOutputFolders&);

    // Keeps the folder open as directory (a descriptor it duplicates) unless it has it.
    status_t Keep(int directory, const char* path);

    struct Private;
    Private* d;
};

#endif
