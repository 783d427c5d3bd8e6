// Operating-system error numbers as they cross the platform interface.
//
// They are the Win32 numbers on both backends, so that the run-time's
// mapping from OS errors to file statuses is written once.
#pragma once

#include <cstdint>

namespace platform {

using OsError = uint32_t;

// Zero is the sole success value. OsError is a plain integer, so the compiler won't stop an
// unrelated number being returned as one.
constexpr OsError kOk = 0;
constexpr OsError kErrorInvalidFunction = 1;
constexpr OsError kErrorFileNotFound = 2;
constexpr OsError kErrorPathNotFound = 3;
constexpr OsError kErrorTooManyOpenFiles = 4;
constexpr OsError kErrorAccessDenied = 5;
constexpr OsError kErrorInvalidHandle = 6;
constexpr OsError kErrorNotEnoughMemory = 8;
constexpr OsError kErrorInvalidData = 13;
constexpr OsError kErrorOutOfMemory = 14;
constexpr OsError kErrorInvalidDrive = 15;
// Win32 gives this when a rename would have to move a file to another volume.
constexpr OsError kErrorNotSameDevice = 17;
constexpr OsError kErrorNoMoreFiles = 18;
constexpr OsError kErrorWriteProtect = 19;
constexpr OsError kErrorNotReady = 21;
// Sharing conflicts concern the deny modes of whole opens; 33 below concerns a locked byte range
// within a file.
constexpr OsError kErrorSharingViolation = 32;
constexpr OsError kErrorLockViolation = 33;
constexpr OsError kErrorHandleEof = 38;
// A full disk has two numbers, this and 112, so a test for that condition has to accept both.
constexpr OsError kErrorHandleDiskFull = 39;
constexpr OsError kErrorNotSupported = 50;
// Win32 reports 80 when a create-new open finds the file, but 183 when a directory or named object
// already exists.
constexpr OsError kErrorFileExists = 80;
constexpr OsError kErrorInvalidParameter = 87;
constexpr OsError kErrorBrokenPipe = 109;
constexpr OsError kErrorDiskFull = 112;
constexpr OsError kErrorInsufficientBuffer = 122;
constexpr OsError kErrorInvalidName = 123;
constexpr OsError kErrorDirNotEmpty = 145;
constexpr OsError kErrorBadPathname = 161;
constexpr OsError kErrorAlreadyExists = 183;
constexpr OsError kErrorFilenameTooLong = 206;
// On a pipe, Win32 gives this to a writer whose reader is closing; 109 means the other end has
// gone.
constexpr OsError kErrorNoData = 232;
constexpr OsError kErrorWaitTimeout = 258;
constexpr OsError kErrorDirectory = 267;
constexpr OsError kErrorNotOwner = 288;
constexpr OsError kErrorIoDevice = 1117;
constexpr OsError kErrorNotLocked = 158;
// In Win32 this means an overlapped operation has started and will finish later.
constexpr OsError kErrorIoPending = 997;

}  // namespace platform
