-- shangchuan/sctemp.mdb: the local queue of the laboratory platform exchange. Kalmora
-- appends one row per finished specimen to the table of the configured platform; the
-- outside uploader (or, for one platform, Kalmora's own upload loop) sends the rows on
-- and deletes the sent ones. Every table has an autonumber ID (Test_Collect_Info calls
-- it Id); texts compare without regard to case, as the queue's readers expect; the
-- release marks and counters are integers with default 0.

-- Platform 1: one row per specimen, released for sending by CanUL.
CREATE TABLE upLoadData (
    ID          INTEGER PRIMARY KEY AUTOINCREMENT,
    sampleID    TEXT COLLATE NOCASE,
    UserID      TEXT COLLATE NOCASE,
    UName       TEXT COLLATE NOCASE,
    SYRQ        TEXT COLLATE NOCASE,
    SYSJ        TEXT COLLATE NOCASE,
    YPBH        TEXT COLLATE NOCASE,           -- group number
    SJZH        TEXT COLLATE NOCASE,
    SYBH        TEXT COLLATE NOCASE,
    PH          TEXT COLLATE NOCASE,
    SBCCBH      TEXT COLLATE NOCASE,
    RJBBH       TEXT COLLATE NOCASE,
    SBBH        TEXT COLLATE NOCASE,
    SBMC        TEXT COLLATE NOCASE,
    Operator    TEXT COLLATE NOCASE,
    BH          TEXT COLLATE NOCASE,           -- specimen number (tensile)
    SJBH        TEXT COLLATE NOCASE,           -- specimen number (compression, flexure)
    SYMC        TEXT COLLATE NOCASE,
    GCZJ        TEXT COLLATE NOCASE,
    GCJMMJ      TEXT COLLATE NOCASE,
    YSBJ        TEXT COLLATE NOCASE,
    QFHZ        TEXT COLLATE NOCASE,
    QFQD        TEXT COLLATE NOCASE,
    JXHZ        TEXT COLLATE NOCASE,
    JXQD        TEXT COLLATE NOCASE,
    DHBJ        TEXT COLLATE NOCASE,
    DHSCL       TEXT COLLATE NOCASE,
    JTXS        TEXT COLLATE NOCASE,
    YYJSMJZJ    TEXT COLLATE NOCASE,
    JTCD        TEXT COLLATE NOCASE,
    DLWZ        TEXT COLLATE NOCASE,
    DLXZ        TEXT COLLATE NOCASE,
    SJKD        TEXT COLLATE NOCASE,
    SJHD        TEXT COLLATE NOCASE,
    HZ          TEXT COLLATE NOCASE,
    QD          TEXT COLLATE NOCASE,
    DHTZ        TEXT COLLATE NOCASE,
    JMS         TEXT COLLATE NOCASE,
    PHTZ        TEXT COLLATE NOCASE,
    SCCCLX      TEXT COLLATE NOCASE,
    SCCC        TEXT COLLATE NOCASE,
    LQ          TEXT COLLATE NOCASE,
    SJQD        TEXT COLLATE NOCASE,
    PHHZ        TEXT COLLATE NOCASE,
    KYQD        TEXT COLLATE NOCASE,
    SJPZ        TEXT COLLATE NOCASE,
    SJType      TEXT COLLATE NOCASE,
    DJQD        TEXT COLLATE NOCASE,
    SJKYQD      TEXT COLLATE NOCASE,
    SNPZ        TEXT COLLATE NOCASE,
    KYHZ        TEXT COLLATE NOCASE,
    KWLQDZ      TEXT COLLATE NOCASE,
    KWLQDCDZ    TEXT COLLATE NOCASE,
    BZSJKWLQD   TEXT COLLATE NOCASE,
    ZZJKD       TEXT COLLATE NOCASE,
    JMKD        TEXT COLLATE NOCASE,
    JMGD        TEXT COLLATE NOCASE,
    DLMSFWYJHDWC TEXT COLLATE NOCASE,
    PJKYQD      TEXT COLLATE NOCASE,           -- group results of the release
    KYQDPJZ     TEXT COLLATE NOCASE,
    KYQDCDZ     TEXT COLLATE NOCASE,
    KZQDPJZ     TEXT COLLATE NOCASE,
    WQJD        TEXT COLLATE NOCASE,
    WQZJ        TEXT COLLATE NOCASE,
    SYJG        TEXT COLLATE NOCASE,
    CanUL       INTEGER DEFAULT 0,             -- 1: the uploader may send the row
    ACSData     BLOB,                          -- JPEG of the load-time curve
    pData       TEXT COLLATE NOCASE            -- curve text
);

-- Platforms 2, 3, 16, 26, 28 and 37: one row per specimen; the group is complete when
-- its rows carry End_Flag "Yes".
CREATE TABLE Normal (
    ID          INTEGER PRIMARY KEY AUTOINCREMENT,
    SYSBH       TEXT COLLATE NOCASE,
    SBBH        TEXT COLLATE NOCASE,
    TestNo      TEXT COLLATE NOCASE,           -- group number
    CurOrder    TEXT COLLATE NOCASE,           -- specimen number
    TestTypeCode TEXT COLLATE NOCASE,
    TestGuid    TEXT COLLATE NOCASE,
    SampleCount TEXT COLLATE NOCASE,
    Shape       TEXT COLLATE NOCASE,
    Diameter    TEXT COLLATE NOCASE,
    Width       TEXT COLLATE NOCASE,
    Thickness   TEXT COLLATE NOCASE,
    Height      TEXT COLLATE NOCASE,
    OutDia      TEXT COLLATE NOCASE,
    Wallthk     TEXT COLLATE NOCASE,
    Area        TEXT COLLATE NOCASE,
    Gauge       TEXT COLLATE NOCASE,
    MaxLoad     TEXT COLLATE NOCASE,
    MaxPosi     TEXT COLLATE NOCASE,
    FeH         TEXT COLLATE NOCASE,
    FeL         TEXT COLLATE NOCASE,
    FpLoad      TEXT COLLATE NOCASE,
    FtLoad      TEXT COLLATE NOCASE,
    FinalLength TEXT COLLATE NOCASE,
    FinalDia    TEXT COLLATE NOCASE,
    Elasticty   TEXT COLLATE NOCASE,
    Duration    TEXT COLLATE NOCASE,
    TestBTime   TEXT COLLATE NOCASE,
    TestETime   TEXT COLLATE NOCASE,
    KYQD        TEXT COLLATE NOCASE,
    PeH         TEXT COLLATE NOCASE,
    PeL         TEXT COLLATE NOCASE,
    Ag          TEXT COLLATE NOCASE,
    Agt         TEXT COLLATE NOCASE,
    SJPZ        TEXT COLLATE NOCASE,
    SJGG        TEXT COLLATE NOCASE,
    LQ          TEXT COLLATE NOCASE,
    QDDJ        TEXT COLLATE NOCASE,
    BC          TEXT COLLATE NOCASE,
    KJ          TEXT COLLATE NOCASE,
    XZXS        TEXT COLLATE NOCASE,
    YXLZ        TEXT COLLATE NOCASE,
    YXQD        TEXT COLLATE NOCASE,
    End_Flag    TEXT COLLATE NOCASE,           -- "No", "Yes" once the group is complete
    Read_Flag   TEXT COLLATE NOCASE,
    OutIndex    INTEGER DEFAULT 0,
    TestPoint   TEXT COLLATE NOCASE,           -- curve text, or the picture's path
    Operator    TEXT COLLATE NOCASE,
    PH          TEXT COLLATE NOCASE,
    GCBW        TEXT COLLATE NOCASE,
    GCMC        TEXT COLLATE NOCASE,
    SampleID    TEXT COLLATE NOCASE,
    DataPath    TEXT COLLATE NOCASE
);

-- Platform 4: one row per specimen and test.
CREATE TABLE test_nu (
    ID          INTEGER PRIMARY KEY AUTOINCREMENT,
    UserID      TEXT COLLATE NOCASE,
    UName       TEXT COLLATE NOCASE,
    sysPrimaryKey TEXT COLLATE NOCASE,         -- the platform's key of the sample
    SYBH        TEXT COLLATE NOCASE,           -- group number
    SYMC        TEXT COLLATE NOCASE,
    SJBH        TEXT COLLATE NOCASE,           -- specimen number
    ZDGS        TEXT COLLATE NOCASE,           -- specimens of the group
    MaxLc       TEXT COLLATE NOCASE,
    Times       INTEGER DEFAULT 0,
    Operator    TEXT COLLATE NOCASE,
    SYSJ        TEXT COLLATE NOCASE,
    ACSData     BLOB,                          -- load-time point text
    end_flag    TEXT COLLATE NOCASE,           -- "no", "yes" once the group is complete
    read_flag   TEXT COLLATE NOCASE,
    PHHZ        TEXT COLLATE NOCASE,
    qfValue     TEXT COLLATE NOCASE,
    YSN         TEXT COLLATE NOCASE,
    AcsTime     TEXT COLLATE NOCASE,
    CDACSData   BLOB,                          -- displacement-time point text
    HFCC        TEXT COLLATE NOCASE,
    LQ          TEXT COLLATE NOCASE,
    SJQD        TEXT COLLATE NOCASE,
    SJKYQD      TEXT COLLATE NOCASE,
    SCCCLX      TEXT COLLATE NOCASE,
    SCCC        TEXT COLLATE NOCASE,
    KYHZ        TEXT COLLATE NOCASE,
    KYQD        TEXT COLLATE NOCASE,
    KYQDCDZ     TEXT COLLATE NOCASE,
    PJKYQD      TEXT COLLATE NOCASE,
    SJQDBFB     TEXT COLLATE NOCASE,
    SYRQ        TEXT COLLATE NOCASE,
    HJWD        TEXT COLLATE NOCASE,
    SBCCBH      TEXT COLLATE NOCASE,
    RJBBH       TEXT COLLATE NOCASE,
    SBBH        TEXT COLLATE NOCASE,
    SBMC        TEXT COLLATE NOCASE
);

-- Platform 4: probed at start-up only.
CREATE TABLE QNRS_UMC (
    ID          INTEGER PRIMARY KEY AUTOINCREMENT
);

-- Platform 9: one row per specimen, keyed by device, sample, specimen number and age.
CREATE TABLE KRTM_Data (
    ID          INTEGER PRIMARY KEY AUTOINCREMENT,
    YQXH        TEXT COLLATE NOCASE,
    XMBH        TEXT COLLATE NOCASE,
    XH          TEXT COLLATE NOCASE,
    GGXH        TEXT COLLATE NOCASE,
    ZDL         TEXT COLLATE NOCASE,
    QFL         TEXT COLLATE NOCASE,
    SC          TEXT COLLATE NOCASE,
    LQ          TEXT COLLATE NOCASE,
    RQ          TEXT COLLATE NOCASE,
    SJ          TEXT COLLATE NOCASE,
    GH          TEXT COLLATE NOCASE,
    PointStr    TEXT COLLATE NOCASE,
    end_flag    TEXT COLLATE NOCASE,
    read_flag   TEXT COLLATE NOCASE
);

-- Platform 30: one open header per group number, one detail row per specimen.
CREATE TABLE Test_Collect_Info (
    Id          INTEGER PRIMARY KEY AUTOINCREMENT,
    Test_Code   TEXT COLLATE NOCASE,           -- group number
    Type_Code   TEXT COLLATE NOCASE,           -- test code: one group number serves several tests
    Table_Name  TEXT COLLATE NOCASE,
    Diam        TEXT COLLATE NOCASE,
    Num         TEXT COLLATE NOCASE,
    Size        TEXT COLLATE NOCASE,
    Streng      TEXT COLLATE NOCASE,
    Fix         TEXT COLLATE NOCASE,
    Mtype       TEXT COLLATE NOCASE,
    MLvl        TEXT COLLATE NOCASE,
    Test_Begin_Date TEXT COLLATE NOCASE,
    Test_End_Date TEXT COLLATE NOCASE,
    Is_End      INTEGER DEFAULT 0,
    Upload      INTEGER DEFAULT 0,
    Upload_Date TEXT COLLATE NOCASE
);

CREATE TABLE Press_Collect_Detail (
    ID          INTEGER PRIMARY KEY AUTOINCREMENT,
    Test_Collect_Id INTEGER DEFAULT 0,
    Group_No    INTEGER DEFAULT 0,
    Samp_No     INTEGER DEFAULT 0,
    Yield_Load  TEXT COLLATE NOCASE,
    Max_Load    TEXT COLLATE NOCASE,
    Image1      BLOB                           -- JPEG of the specimen's chart
);
