// SPDX-License-Identifier: MIT
// What quindle-edit sets up around Qt before the application exists, so that a normal run prints
// nothing on standard error: a private runtime directory when the session has none, and a filter
// that drops the one known harmless message of the offscreen platform.
#pragma once

// Points XDG_RUNTIME_DIR at a directory of the user's own (mode 0700) when it is not set, as Qt
// would otherwise warn and fall back to a shared one.
void PrepareRuntimeDirectory();

// Installs a message handler that passes every message on to Qt's own handler except the known
// harmless ones, which are listed in the source.
void InstallMessageFilter();
