// The operating-system interface of the whole system.
//
// Everything outside platform/ reaches the operating system through the
// headers included here and nothing else. Each header documents, for every
// operation, what it takes, what it returns, who owns what and what a failure
// leaves behind. Failures are reported as Win32 error numbers (see error.h);
// the POSIX backend translates errno once, in posix/error.cc.
//
// Two backends implement the interface: posix/ (Linux i386) and win32/.
// The build picks one; no code above this layer tests which.
#pragma once

#include "platform/console.h"
#include "platform/directory.h"
#include "platform/error.h"
#include "platform/fault.h"
#include "platform/file.h"
#include "platform/file_lock.h"
#include "platform/file_system.h"
#include "platform/handle.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "platform/signals.h"
#include "platform/spawn.h"
#include "platform/time.h"
