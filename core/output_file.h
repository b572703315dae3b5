#pragma once
// The gate every output file is opened through: the tools' --output
// (adif-export, dxcc, print-pdf), check --fix-utf8's copy, --speaker,
// --wav, --screens, the printer's path target and its fallback prn, and
// the pages of pdf:FOLDER. No other code of the program opens a file for
// writing (tools/check_layers.py holds the rule); the data files are
// appended to by core::AppendFile alone.
//
// The data files of the run: the program names them at its start
// (records::protect_data_files(): log3, telefon2, freq2 of the current
// folder) and a tool adds the --log it was given. An output that leads to
// one of them, by its name, a symbolic link or a hard link, whether the
// file exists yet or not (core::same_file), is refused with the reason;
// so is a device or FIFO that is one. A module (core/module.h) shares the
// program's list: the loader hands it over.
//
// What an output is, once it is not refused:
// - a device or a FIFO (a printer, /dev/null, a pipe to a reader) is
//   written in place, never replaced by a file. A FIFO with no reader
//   fails at once ("nothing is reading it") unless wait_for_reader asks to
//   wait for it.
// - Whole (the default): anything else is written to a temporary file of
//   the gate's own in the target's folder (a fresh random name, made with
//   O_CREAT|O_EXCL|O_NOFOLLOW, so no link planted there is followed) and
//   takes the name only at commit(), synced first unless told not to: a
//   reader never sees half a file, a failed output leaves the name as it
//   was, and nothing is ever written through a link at the name. Without
//   `replace` the name must be free (commit fails with EEXIST). An
//   existing file's permissions are kept, and one the user may not write
//   is refused as before.
// - Live: the output is read while it is written and must be there when
//   the program is killed (--speaker, --wav): the fresh file takes the
//   name at once, then is written in place.
// - Append: appended to (the printer's path and prn), created when
//   missing.
// "-" is standard output: written in place, never closed, and refused
// when it is a data file (`karven dxcc >> log3`).
//
// remove_temporary_files_on_signals() makes SIGTERM, SIGINT and SIGHUP
// remove the temporary files open at that moment before the signal ends
// the run (the tools call it; the screens have signal handlers of their
// own). An OutputFile destroyed before commit() removes its file.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace core {

// Adds `path` to the data files of the run.
void protect_data_file(const std::string& path);
// The data file (as it was named) that `path` leads to, or nothing.
std::optional<std::string> data_file_at(const char* path);
// The same for an open descriptor (device and inode).
std::optional<std::string> data_file_at_descriptor(int fd);

void remove_temporary_files_on_signals();

class OutputFile {
public:
    enum class Kind { Whole, Live, Append };
    struct Options {
        Kind kind = Kind::Whole;
        bool replace = true;           // Whole: a file already at the name is written over
        bool sync = true;              // Whole: synced (with its folder) before it takes the name
        bool wait_for_reader = false;  // a FIFO with no reader is waited for, not failed
        bool nonblocking = false;      // the descriptor stays non-blocking (writes with a deadline)
    };

    OutputFile();
    ~OutputFile();  // discard()
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // False with the reason ("cannot write PATH: ...", "PATH is the data
    // file log3; it is never written over") when refused or not opened.
    bool open(const std::string& path, std::string& reason, Options options);
    bool open(const std::string& path, std::string& reason) { return open(path, reason, Options{}); }

    // Buffered; false once a write failed (the first error is kept for
    // commit()'s reason).
    bool write(std::string_view bytes);
    // What is buffered, written out; 0 or the errno of the failed write.
    int flush();
    // The descriptor, for writes of one's own (flush() first).
    int descriptor() const { return fd_; }
    bool in_place() const { return in_place_; }
    // The last failure's cause alone, for a message that names the file
    // itself ("No space left on device", "nothing is reading it").
    const std::string& cause() const { return cause_; }
    const std::string& path() const { return path_; }

    // Flushed, synced and closed; a Whole file then takes the name (or
    // `name`, another in the same folder). False with the reason, errno
    // kept (EEXIST: the name was taken and `replace` was not asked); the
    // file is still there to take another name.
    bool commit(std::string& reason);
    bool commit_as(const std::string& name, std::string& reason);
    // A Live file's or a device's descriptor, flushed, handed over to the
    // caller (who closes it).
    int release();
    // Closed, and a file that never took its name removed.
    void discard();

private:
    bool open_in_place(std::string& reason, bool append);
    bool open_temporary(std::string& reason);
    bool take_name(const std::string& name, std::string& reason);
    std::string shown(const std::string& name) const;
    // The reason, the cause kept for cause(), errno set.
    std::string cannot_write(int err, const std::string& name);
    std::string cannot_write(int err) { return cannot_write(err, path_); }
    std::string refused(const std::string& name, const std::string& data_file);
    void close_descriptor();

    std::string path_;
    std::string temp_;
    Options options_;
    int fd_ = -1;
    int temp_slot_ = -1;
    bool in_place_ = false, standard_output_ = false;
    int error_ = 0;
    std::string cause_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
};

namespace detail {
// The program's list of data files and its open temporary files; a
// module joins the program's (core/module.h).
struct GateState;
GateState& gate_state();
void join_gate_state(GateState& program);
}  // namespace detail

}  // namespace core
