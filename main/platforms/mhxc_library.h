// The MHXC platform's own upload library: it logs the station in, lists the platform's
// group samples, is told when a specimen starts or is repeated, and takes the results
// of one specimen at a time. The platform ships it as "AppUpLoad.so" in the program
// folder; the program binds its five entries by name and talks to it only through
// MhxcLibrary, so the callers never see the C calls.
//
// The library speaks the Chinese ANSI code page: every text goes in and comes back as
// GBK. A reply is a pointer into the library's memory and is read up to a fixed
// capacity, never further.
#pragma once

#include <functional>
#include <memory>
#include <QString>

class MhxcLibrary {
public:
    enum class Entry { userlogin, getGroupSample, testStart, CancelTestSource, UploadTestSource };
    virtual ~MhxcLibrary() = default;

    // Whether the library has the entry (a missing one is not bound).
    virtual bool Has(Entry entry) const = 0;
    // The calls; an entry the library lacks answers false.
    virtual bool userlogin() = 0;
    // The group-sample list of the application (`fields` as "Instar,Do"); the reply
    // text on true.
    virtual bool getGroupSample(int appID, const QString& fields, QString* reply) = 0;
    virtual bool testStart(const QString& groupNo, int appID, int sampleNo) = 0;
    virtual bool CancelTestSource(const QString& groupNo, const QString& kind, int sampleNo) = 0;
    // One specimen's request; `message` receives what the platform answered.
    virtual bool UploadTestSource(const QString& request, QString* message) = 0;
};

// The longest reply text read from the library: a group list, a message.
inline constexpr int kMhxcReplyCapacity = 1 << 20;

// program folder + "AppUpLoad.so"
QString MhxcLibraryPath();
// Loads the library at `path` and binds the entries it has; null with the reason when
// the file is missing or cannot be loaded.
std::unique_ptr<MhxcLibrary> OpenMhxcLibrary(const QString& path, QString* error);

// The library loaded for this run (null before LoadUpLoadDll or after it failed).
MhxcLibrary* MhxcLib();
// Loads the program folder's library once for the run. False after telling the
// operator that the platform's library is not available on this system.
bool LoadUpLoadDll();
// Forgets the loaded library (the program's end, tests).
void UnloadMhxcLibrary();

// The login result of the main window's first show (1 logged in) and the last
// group-sample reply of the MHXC new-group dialog.
extern int MhxcLoginState;
extern QString MhxcReplyText;

// Whether a host answers: one ICMP echo request (IPv4, 24 bytes) and its reply within
// `timeoutMs`. False on a time-out, another reply, an unknown host or when this system
// lets the program send no echo request.
bool PingHost(const QString& host, int timeoutMs);
// The reachability test of the platform login (PingHost in the program).
using HostCheck = std::function<bool(const QString& host, int timeoutMs)>;
void SetMhxcHostCheck(HostCheck check); // empty: PingHost
bool MhxcHostReachable(const QString& host, int timeoutMs);
