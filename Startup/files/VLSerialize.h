#pragma once
// The vlx files of the running project: the list of loaded files, one file
// read or written at a time (binary chunks or XML elements), and the paths
// stored relative to a file's directory.
//
// A file being read is held in memory and read through one bounded reader, so
// that no count taken from it can reach beyond its chunk or its end. A file
// being written goes to a temporary file beside its target, which replaces the
// target only once everything was written and flushed.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include "vlx/IVLFile.h"
#include "vlx/IVLModule.h"
#include "vlx/IVLSerialize.h"
#include "vlx/Singleton.h"
#include "vlx/VLByteReader.h"
#include "vlx/VLChunkHeader.h"
#include "vlx/VLLuaLibrary.h"
#include "VLXFileEntry.h"

class TiXmlDocument;

namespace vlx {

class VLUnitFileLink;

class VLSerialize : public IVLModule, public IVLSerialize, public VLLuaLibrary, public Singleton<VLSerialize> {
public:
    typedef VLXFileEntry FileEntry;

    VLSerialize();
    ~VLSerialize() override;
    // The document being written, else the one being read, else null.
    virtual VLXmlElement* GetXMLDocument();
    virtual int SetCurrentElement(VLXmlElement* element);

    // IVLUnknown
    int QueryInterface(const u64* id, void** out) override;

    // IVLModule
    int Init(int stage) override;
    int Release(int stage) override;
    int Update(float dt) override { return 0; }

    // IVLSerialize
    int GetAbsolutePath(int unitIndex, const std::string& path, std::string* out) override;
    int GetRelativePath(int unitIndex, const std::string& path, std::string* out) override;
    int Write(const void* data, u32 size) override;
    int Read(void* buffer, u32 size) override;
    int SplitList(const std::string& text, std::vector<std::string>* out) override;
    int ExtractFileTitle(std::string* out, const std::string& path) override;
    int GetMainDirectory(std::string* out) override;
    bool HasFileChanged(const std::string& path) override;
    int GetCurrentFile(std::string* out) override;
    bool IsXML() override { return state_.isXML; }
    VLXmlElement* GetCurrentElement() override { return state_.currentElement; }
    int SetAttributeId(VLXmlElement* element, const char* name, const u64* id) override;
    int SetAttributeBool(VLXmlElement* element, const char* name, bool value) override;
    int SetAttributeString(VLXmlElement* element, const char* name, const std::string& value) override;
    int SetAttributeFloat(VLXmlElement* element, const char* name, float value) override;
    int SetAttributeUInt(VLXmlElement* element, const char* name, u32 value) override;
    int SetAttributeInt(VLXmlElement* element, const char* name, s32 value) override;
    VLXmlElement* AddElementById(VLXmlElement* parent, const u64* id) override;
    VLXmlElement* AddElementString(VLXmlElement* parent, const std::string& name) override;
    VLXmlElement* AddElement(VLXmlElement* parent, const char* name) override;
    s32 GetAttributeInt(VLXmlElement* element, const char* name) override;
    float GetAttributeFloat(VLXmlElement* element, const char* name) override;
    int GetAttributeString(std::string* out, VLXmlElement* element, const char* name) override;
    bool GetAttributeBool(VLXmlElement* element, const char* name) override;
    u64 GetAttributeId(VLXmlElement* element, const char* name) override;
    int GetElementName(std::string* out, VLXmlElement* element) override;
    u64 GetElementId(VLXmlElement* element) override;
    VLXmlElement* FirstChildElement(VLXmlElement* node) override;
    VLXmlElement* NextSiblingElement(VLXmlElement* element) override;

    // VLLuaLibrary ("VLFileManager")
    int GetFunctions(const LuaFunctionDef** out) override;
    int GetConstants(const SLuaClassConstant** out) override;

    // Reading and writing a file.
    int Open(const std::string& path, int index);
    int BeginSave(const std::string& path, int index, bool updateEntry);
    // Ends reading or writing. A file being written replaces its target here;
    // when anything failed the target is left as it was and the error returned.
    int Close();
    // Drops the save in progress, refused with `result` by a block of the
    // file: the temporary file goes, the target stays as it was, and the
    // refusal is logged once with the file and its cause.
    int AbortSave(int result);
    int BeginChunk();
    int EndChunk();
    int NextChunk(bool quiet, int unitIndex);
    int ReadChunkHeader(u32 expectedId, u32 highestVersion, u32* version);
    int SkipChunk();
    int SkipBlock();
    int SkipClassTable();
    int WriteString(const std::string& text);
    int ReadString(std::string* text);
    int PushState();
    // 1 when nothing was saved.
    int PopState();
    // Bytes that may still be read: to the end of the current chunk, else of the file.
    u32 GetReadRemaining();
    // Steps over bytes of the file being read, within the current chunk.
    int SkipBytes(u32 count);
    // A copy of what GetReadRemaining counts, without moving. A reader parses
    // the copy and then steps over only the bytes it used (SkipBytes), so
    // that bytes it does not know are left for NextChunk's size check.
    int PeekRemaining(std::vector<u8>* out);
    // The same bytes of the binary file being read, without a copy (empty
    // when none is read); valid while that file stays open and current.
    VLByteReader PeekReader();
    // The chunks of that id after the current one, to the end of the file
    // being read, and where the first of them starts; nothing moves.
    u32 CountChunksAhead(u32 id, u32* firstStart);
    // One log line per file read for damage found in it: a count or a size
    // that reaches beyond its chunk or the file.
    void ReportDamage(const std::string& what);
    // A slip in the XML file being read (a name its reader does not know, a
    // value that does not read as written): `what` is logged with the file and
    // the element's line, and written to standard error, once per key and file
    // until the next project load (the first hundred of a load).
    void ReportSlip(VLXmlElement* element, const std::string& key, const std::string& what);
    // A slip at a place no element of the file being read gives (a byte of a
    // binary file, a reference resolved once its file was read): `what` is
    // logged as an error every time, and written to standard error once per
    // key and file.
    void ReportSlipAt(const std::string& path, const std::string& place, const std::string& key,
                      const std::string& what);
    // The file and place of a slip whose log line keeps a fixed text: written
    // to standard error only, once per key and file.
    void EchoSlipAt(const std::string& path, const std::string& place, const std::string& key,
                    const std::string& what);
    // The line of an element of the XML file being read; 0 for none.
    int LineOf(VLXmlElement* element) const;
    // The element's name; empty for none.
    std::string ElementName(VLXmlElement* element);
    const std::string& GetCurrentPath() const { return state_.currentPath; }
    u32 GetFileVersion() const { return state_.fileVersion; }
    // The size in bytes of the file being read (binary or XML); 0 when none.
    u32 GetReadSize() const { return state_.readSize; }
    int GetCurrentFileIndex() const { return state_.currentFileIndex; }

    // The names of the element's attributes, in document order.
    int GetAttributeNames(VLXmlElement* element, std::vector<std::string>* out);

    // The list of loaded files.
    int GetVLXDirectory(const std::string** out, int unitIndex);
    int FindVLXIndex(const std::string& name);
    FileEntry* GetVLXEntry(int index);
    int GetVLXCount() const { return static_cast<int>(files_.size()); }
    int RemoveVLX(int index);
    int ResetFileList();

    // Paths.
    int GetDirectoryOf(const std::string& path, std::string* out);
    static int NormalisePath(std::string* path);

    void SetUnitFileLink(VLUnitFileLink* link) { unitLink_ = link; }

    // A binary file is written with the ownership value of vlx/VLOwnership.h
    // as its file-kind id, and read when its id passes the ownership check.
    // The XML header's "ID" is that value in 16 upper-case hexadecimal digits,
    // compared as text.
    static std::string FileKindText();
    // The temporary file a save of `target` is written to, beside the target.
    static std::string TempPathFor(const std::string& target);

private:
    // Everything PushState saves and PopState restores around a nested load.
    struct ReadingState {
        std::shared_ptr<const std::vector<u8>> data; // the binary file being read
        VLByteReader reader;                          // over data
        u32 chunkStart = 0;
        VLChunkHeader chunkHeader;
        u32 chunkCount = 0;
        std::string currentPath;
        u32 writeChunkStart = 0;
        VLFileHandle writeHandle = nullptr;
        std::shared_ptr<TiXmlDocument> readDocument;
        VLXmlElement* currentElement = nullptr;
        u32 fileVersion = 0;
        bool isXML = false;
        int currentFileIndex = 0;
        u32 readSize = 0; // bytes of the file being read, either form
    };

    struct CaseBlindLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };

    IVLFile* File();
    void Log(const std::string& text, int level);
    bool IsReading() const { return state_.data != nullptr; }
    int DirectoryIndexOf(int unitIndex);
    int OpenXml(const std::string& abs, int index);
    int OpenBinary(const std::string& abs, int index);
    int CheckXmlHeader(int index);
    int CheckBinaryHeader();
    void RecordEntry(int index, VLXFileEntry entry);
    int FinishWrite();
    int WriteXmlDocument();
    int CommitTempFile(u32 size);
    // A binary file being written is built in memory and handed to the file
    // in large blocks: a chunk's size is patched in memory, with no seek.
    int HandToFile(const void* data, u32 size);
    int FlushPending();
    // Where the next written byte lands in the file.
    int WritePosition(u32* position);
    // Before the write handle is used directly (read, seek, size): the file
    // catches up with the memory and its position must be asked again.
    int SyncWriteHandle();
    void RemoveStaleTempFile(const std::string& target);
    void DiscardTempFile();
    bool ValidChunk(const VLChunkHeader& header) const;
    // True the first time a key is reported for a file since the project load,
    // for the first hundred keys of a load; the first key past them says once
    // that further slips are not reported.
    bool FirstReport(const std::string& path, const std::string& key);
    void EchoSlip(const std::string& what, const std::string& path, const std::string& place);

    // The stream under NextChunk, SkipChunk and SkipBlock: the file being
    // read, else the file being written.
    int StreamTell(u32* position);
    int StreamSeek(u32 position);
    int ReadChunkHeaderBytes(VLChunkHeader* header);
    // The common start of NextChunk and SkipChunk: lifts the current chunk's
    // read limit and failure and tells where the stream stands.
    int LeaveChunk(u32* position);
    // Reports the current header, read at position, as impossible and moves to
    // the end of the data, since nothing after it can be found again; VL_E_CHUNK.
    int RefuseChunk(u32 position);
    int ReadU32(u32* value);
    int SkipString16();
    // Keeps the first cause of a failing save; the write goes on failing.
    void NoteWriteFailure(const std::string& cause);
    // "Unable to save <target> : <cause>", once per save.
    void ReportSaveFailure(const std::string& cause);

    ReadingState state_;
    std::vector<ReadingState> stateStack_;
    std::unique_ptr<TiXmlDocument> writeDocument_;
    std::string targetPath_;
    std::string tempPath_;
    bool writeFailed_ = false;
    // What first went wrong in the save in progress, told once in the log.
    std::string saveFailure_;
    bool saveReported_ = false;
    std::vector<u8> pending_;  // written bytes not yet handed to the file
    u32 pendingStart_ = 0;     // where pending_ starts in the file
    bool pendingStartKnown_ = false;
    bool corruptReported_ = false;
    static constexpr std::size_t kMaxUnknownNames = 100;
    std::set<std::string> unknownNamesReported_; // the file's path and the name
    bool slipCapReported_ = false;                // the load's slips past the cap were announced
    IVLFile* file_ = nullptr;
    std::vector<VLXFileEntry> files_;
    std::map<std::string, VLFileTime, CaseBlindLess> fileTimes_;
    VLUnitFileLink* unitLink_ = nullptr;
};

} // namespace vlx
