// What the Linux console files share: read(2), write(2) and poll(2) as they call them, made again
// when a signal interrupts them.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <functional>
#include <span>
#include <system_error>

#include "console_io.h"

namespace somma {

// read(2), or what a test makes of it to script what the system answers.
using SystemRead = std::function<ssize_t(int fd, void* buffer, std::size_t size)>;

// write(2), or what a test makes of it.
using SystemWrite = std::function<ssize_t(int fd, const void* bytes, std::size_t size)>;

// One read of `fd` into `buffer`, made again while a signal interrupts it: the bytes read; none
// at the end (a pipe's writer gone, a hung-up terminal); or none and the system's reason (EAGAIN
// among them, from a non-blocking file with nothing in it yet).
InputRead read_retrying(int fd, std::span<char> buffer, const SystemRead& read = ::read);

// Writes all of `bytes` to `fd`, a short write at a time if need be, waiting while the file has
// no room (EAGAIN from a non-blocking one) and writing again when a signal interrupts. Returns the
// system's reason when a write fails, or an I/O error when one writes nothing and gives no
// reason, which trying again would only repeat.
std::error_code write_all(int fd, std::span<const char> bytes, const SystemWrite& write = ::write);

// Waits, as long as it takes, until `fd` has one of `events` (POLLIN, POLLOUT), or an error or a
// hang-up, which poll(2) always reports. Returns the events that came, or 0 when poll itself
// failed, errno saying why.
short wait_for_events(int fd, short events);

}  // namespace somma
