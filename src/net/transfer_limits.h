// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QtGlobal>

#include <chrono>

// The most bytes an answer of each kind may have. Reading stops there and the answer counts as
// failed, so that no server can make the program grow without end. Each limit leaves room of
// two orders of magnitude or more over the largest sound answer of its kind, and stays small
// beside the memory of any machine the program runs on.

// "qvrver=<version>" in UTF-16: a few dozen bytes.
inline constexpr qsizetype kVersionAnswerLimit = 64 * 1024;
// The children of one category, about 200 bytes an entry: 16 MB holds some 80,000 of them
// under one parent, far more than a tree can usefully show.
inline constexpr qsizetype kCategoryAnswerLimit = 16 * 1024 * 1024;
// One Paipai result page: the 39 records the request asks for, a few KB each at most.
inline constexpr qsizetype kPaipaiAnswerLimit = 32 * 1024 * 1024;
// The program file, written to disk and never held in memory: the built program is about
// 15 MB with its debug information; 256 MB is room for any build of it, and bounds the disk
// space that a hostile update server can take beside the program.
inline constexpr qint64 kProgramFileLimit = 256 * 1024 * 1024;
// A detached signature is 64 bytes; anything much larger is no signature.
inline constexpr qsizetype kSignatureAnswerLimit = 4096;

// A transfer that moves fewer than bytesPerSecond for seconds on end has failed: a server that
// accepts and then stalls, trickles or announces more than it sends never holds a worker (and
// what waits for it) for ever. 1 byte/s for 30 s is far below any real link, so that only a
// server that has stopped sending meets it.
struct LowSpeedLimit
{
    long bytesPerSecond;
    long seconds;
};
inline constexpr LowSpeedLimit kLowSpeedLimit {1, 30};

// The limit every transfer of the process uses: kLowSpeedLimit unless a test has shortened it,
// so that stalling servers can be tested in seconds through the program's own code.
LowSpeedLimit ActiveLowSpeedLimit();
void SetLowSpeedLimitForTests(LowSpeedLimit limit);

// The longest one transfer of each kind may take, connect included, before it counts as failed
// like any other network failure. The low-speed limit alone lets a server that trickles just
// above it hold a transfer until the size limit, which for the version answer is hours with
// the start-up waiting on it. Each deadline is sized on a slow but real link of 1 Mbit/s
// (about 125 KB/s) carrying the whole size limit, plus the 10 s a connect may take.
struct AnswerKind
{
    qint64 maxBytes;
    std::chrono::milliseconds deadline;
};
// 64 KB takes half a second at that speed; 30 s is the floor of every deadline, so that a
// loaded line or a slow server is never taken for a hostile one.
inline constexpr AnswerKind kVersionAnswer {kVersionAnswerLimit, std::chrono::seconds {30}};
// 16 MB at 125 KB/s is about 134 s.
inline constexpr AnswerKind kCategoryAnswer {kCategoryAnswerLimit, std::chrono::seconds {180}};
// 32 MB at 125 KB/s is about 268 s.
inline constexpr AnswerKind kPaipaiAnswer {kPaipaiAnswerLimit, std::chrono::seconds {300}};
// 4 KB: the floor.
inline constexpr AnswerKind kSignatureAnswer {kSignatureAnswerLimit, std::chrono::seconds {30}};
// 256 MB at 125 KB/s is about 36 minutes; an hour also carries the 15 MB program over a line of
// 35 kbit/s. The download shows its progress and the window works meanwhile, but without an end
// a trickling server would keep the update button ignored for the rest of the run.
inline constexpr AnswerKind kProgramFileAnswer {kProgramFileLimit, std::chrono::seconds {3600}};

// The deadline a transfer of kind uses: its own unless a test has shortened every deadline of
// the process (zero gives the kinds' own back).
std::chrono::milliseconds ActiveDeadline(const AnswerKind &kind);
void SetDeadlineForTests(std::chrono::milliseconds deadline);
