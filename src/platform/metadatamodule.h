#pragma once

// The program's reader of picture metadata, a library of its own around Exiv2,
// opened the first time a date is wanted (datetaken.cpp) rather than by the
// dynamic loader at the start: Exiv2's loading and its start-up code are then no
// part of the window's first appearance. Its functions are plain C, so nothing
// but the values below crosses between the two, and no exception: Exiv2's are
// caught inside.

#include <cstddef>

extern "C" {

// The metadata fields the date taken is read from, in the order they are tried.
enum RumikaDateField {
    RumikaExifDateTimeOriginal,  // Exif.Photo.DateTimeOriginal
    RumikaExifDateTimeDigitized, // Exif.Photo.DateTimeDigitized
    RumikaXmpDateTimeOriginal,   // Xmp.exif.DateTimeOriginal
    RumikaXmpCreateDate,         // Xmp.xmp.CreateDate
    RumikaDateFieldCount
};

// Told each of the fields a picture holds, with its text as Exiv2 gives it
// (not terminated; `length` bytes).
typedef void (*RumikaDateFound)(void *context, int field, const char *text, size_t length);

// Reads a picture file's EXIF and XMP and tells the fields found. False when
// Exiv2 cannot read the file (not a format it knows, unreadable, broken).
bool rumika_file_dates(const char *path, RumikaDateFound found, void *context);

// The same from metadata already taken out of a file: an EXIF block (the TIFF
// structure, from its byte-order mark on) and an XMP packet; either may be empty.
bool rumika_block_dates(const char *exif, size_t exifSize, const char *xmp, size_t xmpSize,
                        RumikaDateFound found, void *context);

} // extern "C"

// The library's file name, in the folder of the program's own libraries (see
// LazyLibrary::ProgramModule).
#define RUMIKA_METADATA_LIBRARY "librumika-metadata.so"
