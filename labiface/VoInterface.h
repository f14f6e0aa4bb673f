/* Exports of VoInterface, the library through which a workstation logs in to a
 * laboratory's receiving software, fetches its sample lists and uploads results.
 *
 * C linkage, so that C and C++ hosts can link it or look the names up with dlsym.
 * A result of type VoBool is one byte: 0 false, 1 true. Every pointer argument is
 * caller-owned memory that the library reads or fills during the call only. Texts
 * are NUL-terminated byte strings in the Chinese ANSI code page (GBK).
 *
 * The library keeps its settings ("VoInterface.ini"), its log ("VoInterface.log"),
 * the folder "Jcdata" and the result file "votemp.dbf" beside the host program (in
 * $KALMORA_HOME when that is set). Loading it does plain file work only; the
 * dialogs of LoginReceiveServer and ShowTestData need the host's QApplication. */
#ifndef VOINTERFACE_H
#define VOINTERFACE_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define VO_API __attribute__((visibility("default")))
#else
#define VO_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef uint8_t VoBool;

enum {
    VO_SAMPLE_RECORD_SIZE = 88,
    VO_SAMPLE_LIST_SLOTS = 100,
    VO_SAMPLE_LIST_SIZE = 8804,
    VO_LOGIN_STAMP_SIZE = 50,
    VO_TEST_RESULT_RECORD_SIZE = 396
};

/* One sample handed out by the receiving software. Texts are NUL-terminated when
 * they are shorter than their field; read at most the field's width. YPSL is
 * little-endian. */
typedef struct SampleListRecord {
    char XMBH[20]; /* sample number */
    char QDDJ[20]; /* strength grade */
    char GGXH[30]; /* size and model */
    char WTRQ[14]; /* entrust date */
    int32_t YPSL;  /* number of specimens */
} SampleListRecord;

/* The buffer LoginReceiveServer and GetSampleData fill: count 0 to 100, then 100
 * slots of which the first count are meaningful. */
typedef struct SampleList {
    int32_t count;
    SampleListRecord records[VO_SAMPLE_LIST_SLOTS];
} SampleList;

/* The buffer GetLoginGH fills: the employee number, then the local date and time
 * of the call as "YYYY-MM-DD HH:MM:SS". */
typedef struct LoginStamp {
    char GH[20];
    char stamp[30];
} LoginStamp;

#ifdef __cplusplus
static_assert(sizeof(SampleListRecord) == VO_SAMPLE_RECORD_SIZE, "SampleListRecord layout");
static_assert(offsetof(SampleListRecord, YPSL) == 84, "SampleListRecord layout");
static_assert(sizeof(SampleList) == VO_SAMPLE_LIST_SIZE, "SampleList layout");
static_assert(sizeof(LoginStamp) == VO_LOGIN_STAMP_SIZE, "LoginStamp layout");
#else
_Static_assert(sizeof(SampleListRecord) == VO_SAMPLE_RECORD_SIZE, "SampleListRecord layout");
_Static_assert(offsetof(SampleListRecord, YPSL) == 84, "SampleListRecord layout");
_Static_assert(sizeof(SampleList) == VO_SAMPLE_LIST_SIZE, "SampleList layout");
_Static_assert(sizeof(LoginStamp) == VO_LOGIN_STAMP_SIZE, "LoginStamp layout");
#endif

/* Sample query without a dialog: employee number, kind code (two letters such as
 * "HN"), due date, diameter from, diameter to, entrust date from, entrust date to,
 * curing condition; fills `sampleList` (VO_SAMPLE_LIST_SIZE bytes) on success and
 * leaves it untouched otherwise. */
VO_API VoBool GetSampleData(const char* employeeNo, const char* kindCode, const char* dueDate,
                            const char* diameterFrom, const char* diameterTo,
                            const char* entrustFrom, const char* entrustTo,
                            const char* curing, uint8_t* sampleList);
/* Whether the last instrument-number reply carried the flag "BACK_Y". */
VO_API VoBool GetBackFlag(void);
/* Writes the LoginStamp (VO_LOGIN_STAMP_SIZE bytes); false, buffer untouched, when
 * no employee number is known. */
VO_API VoBool GetLoginGH(uint8_t* loginStamp);
/* Sets the employee number without a login. */
VO_API void SetupGH(const char* employeeNo);
/* Shows the result table modally (needs the host's QApplication). */
VO_API void ShowTestData(void);
/* Writes "votemp.dbf" from the result table and uploads it. */
VO_API VoBool EndTest(void);
/* Uploads a curve file. */
VO_API VoBool PutTestCurve(const char* path);
/* Inserts or updates one row of the result table from a TestResultRecord
 * (VO_TEST_RESULT_RECORD_SIZE bytes). */
VO_API VoBool PutTestData(const uint8_t* testResultRecord);
/* Begins a test: sets the test id and empties the result table. */
VO_API void StartTest(const char* testId);
/* Login and sample dialogs; fills `sampleList` (VO_SAMPLE_LIST_SIZE bytes) and
 * returns true when an operator logged in; false, buffer untouched, otherwise. */
VO_API VoBool LoginReceiveServer(uint8_t* sampleList);

#ifdef __cplusplus
}
#endif

#endif
