/*
 * Wraps the system's file calls so that a test can record them, watch them and make one fail. Each
 * call first asks fails(), which notes the name, runs the test's hook and decides; an answer other
 * than 0 is returned as the call's error number. Otherwise the call goes to the system's own
 * object, and passed() keeps the reason if that fails, so lastFailureText() serves both kinds of
 * failure. Close and write differ: close reaches the system even when made to fail, and write may
 * be shortened.
 */
#include "support/faulty_file_calls.h"

#include <cstring>

#include "posix/system_errors.h"

namespace cadencer::testing {

// The name is recorded before the decision, so calls also lists those made to fail, and its size
// less one is this call's index: the first call has index 0.
int FaultyFileCalls::fails(const char* name) {
    calls.emplace_back(name);
    // The hook runs before failNamed is compared, so a name it sets can fail this very call;
    // failDirectoryFlushes depends on that order.
    if (beforeCall) beforeCall(name);
    const bool byNumber = static_cast<int>(calls.size()) - 1 == failCall;
    const bool byName = !failNamed.empty() && failNamed == name;
    if (!byNumber && !byName) return 0;
    // Cleared so that a failure by name happens once; a failure by number clears it too.
    failNamed.clear();
    lastFailureText_ = std::strerror(failErrno);
    // The same errno may need another error number for a lock than for other file calls, hence the
    // separate kind.
    return errorNumberOf(failErrno, std::strcmp(name, "lockDirectory") == 0 ? Failing::Lock : Failing::FileCall);
}

void FaultyFileCalls::failDirectoryFlushes(int errnoValue) {
    failErrno = errnoValue;
    // Takes the place of any hook set earlier. It keeps this, so the object must not be moved or
    // copied while the hook is in use; renamed lives in the hook from call to call.
    beforeCall = [this, renamed = false](const std::string& call) mutable {
        if (call == "replace") renamed = true;
        // In the order write, flush, replace, flush, the first flush passes and the second fails.
        // Further flushes pass until another replace.
        if (call == "flush" && renamed) {
            renamed = false;
            failNamed = "flush";
        }
    };
}

namespace {
FileCalls& real() { return systemFileCalls(); }
}  // namespace

int FaultyFileCalls::passed(int number) {
    // A success leaves the text of the last failure as it was.
    if (number != 0) lastFailureText_ = real().lastFailureText();
    return number;
}

int FaultyFileCalls::openDirectory(FileHandle base, const std::string& path, FileHandle& directory) {
    // A chosen failure returns before the system is asked, so nothing is opened and directory is
    // left untouched.
    if (const int number = fails("openDirectory")) return number;
    return passed(real().openDirectory(base, path, directory));
}
int FaultyFileCalls::lockDirectory(FileHandle directory, FileHandle& lock) {
    if (const int number = fails("lockDirectory")) return number;
    return passed(real().lockDirectory(directory, lock));
}
int FaultyFileCalls::inspect(FileHandle directory, const std::string& name, FileFacts& facts) {
    if (const int number = fails("inspect")) return number;
    return passed(real().inspect(directory, name, facts));
}
int FaultyFileCalls::linkTarget(FileHandle directory, const std::string& name, std::string& target) {
    if (const int number = fails("linkTarget")) return number;
    return passed(real().linkTarget(directory, name, target));
}
int FaultyFileCalls::mayWrite(FileHandle directory, const std::string& name) {
    if (const int number = fails("mayWrite")) return number;
    return passed(real().mayWrite(directory, name));
}
int FaultyFileCalls::openForReading(FileHandle directory, const std::string& name, FileHandle& file,
                                    FileFacts& facts) {
    if (const int number = fails("openForReading")) return number;
    return passed(real().openForReading(directory, name, file, facts));
}
int FaultyFileCalls::read(FileHandle file, char* buffer, std::size_t size, std::size_t& got) {
    if (const int number = fails("read")) return number;
    return passed(real().read(file, buffer, size, got));
}
int FaultyFileCalls::createNew(FileHandle directory, const std::string& name, FileHandle& file) {
    if (const int number = fails("createNew")) return number;
    return passed(real().createNew(directory, name, file));
}
int FaultyFileCalls::openForAppending(FileHandle directory, const std::string& name, FileHandle& file,
                                      bool& created) {
    if (const int number = fails("openForAppending")) return number;
    return passed(real().openForAppending(directory, name, file, created));
}
int FaultyFileCalls::write(FileHandle file, const char* bytes, std::size_t size, std::size_t& written) {
    if (const int number = fails("write")) return number;
    // With writeCutAt 10, a write of 25 bytes hands on 10 and can still answer 0; the caller
    // learns of the shortfall only from written.
    if (writeCutAt && size > *writeCutAt) size = *writeCutAt;
    return passed(real().write(file, bytes, size, written));
}
int FaultyFileCalls::reserve(FileHandle file, std::uint64_t size) {
    if (const int number = fails("reserve")) return number;
    return passed(real().reserve(file, size));
}
int FaultyFileCalls::setLength(FileHandle file, std::uint64_t size) {
    if (const int number = fails("setLength")) return number;
    return passed(real().setLength(file, size));
}
int FaultyFileCalls::setPermissions(FileHandle file, const FileFacts& like) {
    if (const int number = fails("setPermissions")) return number;
    return passed(real().setPermissions(file, like));
}
int FaultyFileCalls::setOwner(FileHandle file, const FileFacts& like) {
    if (const int number = fails("setOwner")) return number;
    return passed(real().setOwner(file, like));
}
int FaultyFileCalls::flush(FileHandle file) {
    if (const int number = fails("flush")) return number;
    return passed(real().flush(file));
}
// A close that fails still releases the file, as on Linux.
int FaultyFileCalls::close(FileHandle file) {
    const int number = fails("close");
    // Runs whatever fails() answered, so no handle leaks in the test; the chosen error goes before
    // the system's answer.
    const int closed = passed(real().close(file));
    return number != 0 ? number : closed;
}
int FaultyFileCalls::replace(FileHandle directory, const std::string& from, const std::string& to) {
    if (const int number = fails("replace")) return number;
    return passed(real().replace(directory, from, to));
}
int FaultyFileCalls::remove(FileHandle directory, const std::string& name) {
    if (const int number = fails("remove")) return number;
    return passed(real().remove(directory, name));
}

}  // namespace cadencer::testing
