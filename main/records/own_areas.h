// The specimens of a group of the current test type whose strength was worked over an
// area of their own that is not the one the group's size gives: a specimen started
// through the remote-control record over the caller's area, or one whose typed area
// was not the section of the group's 试件规格; and every specimen of a group without a
// size (a metal compression piece, measured on its own). The printed record and the
// Excel export show the group's size; they say these areas too, so that a reader works
// each strength from what is in front of him.
#pragma once

#include <optional>
#include <utility>
#include <vector>
#include <QString>

struct OwnArea {
    qlonglong no = 0;
    QString area; // mm², as stored
};

struct OwnAreas {
    QString size;        // the group's 试件规格(mm)
    double sizeArea = 0; // the section it gives, mm²
    std::vector<OwnArea> specimens; // in the order asked
};

// Of the specimens `specimens` (number, sampleID) of the group whose database is
// `groupDb`: those whose stored area (原始横截面积, 原始横截面积S0 of metal compression)
// is not the section the group's 试件规格(mm) gives (SizeSection), to 0.01 mm²; every
// one with an area where the group has no 试件规格 at all (each area is the specimen's
// own). None where the group's size gives no section. AppError when the database
// cannot be read.
OwnAreas SpecimensOwnAreas(const QString& groupDb, const std::vector<std::pair<qlonglong, QString>>& specimens);

// The note a record prints below its specimens: "注：试件1、2的强度按截面积19600 mm²
// 计算（试件规格150*150*550的截面积为22500 mm²）。", a specimen of yet another area
// added as "，试件3按20164 mm²计算"; "" when there is nothing to say, or no size to say
// it against (the record's rows list the areas of a group without one).
QString OwnAreaNote(const OwnAreas& areas);
