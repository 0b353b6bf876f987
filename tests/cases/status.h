// The status requests that decode their answer: the real-time requests of
// the receipt set (uniReadRealTimeStatus, 10 04 n) and the label printer's
// status query (TSPL_ReadStatus, 1B 21 3F).  Each row is one answer a
// printer gives and what the call reports for it.
#pragma once
#include <cstdint>

#include "common.h"

namespace cases {

// The request a row's call sends.
constexpr int kTsplQuery = 0;  // `request` of the label printer's query
inline Bytes StatusRequestBytes(int request) {
    return request == kTsplQuery ? B({0x1B, 0x21, 0x3F}) : B({0x10, 0x04, static_cast<std::uint8_t>(request)});
}

struct StatusAnswer {
    const char *what;
    int request;  // 1..4: uniReadRealTimeStatus n; kTsplQuery: TSPL_ReadStatus
    std::uint8_t answer;
    int result;      // 1, or 0 for a byte that is no status answer
    unsigned flags;  // the decoded flags when result is 1
};

inline int AskStatus(int printer, const StatusAnswer &a, unsigned char *status, unsigned *flags) {
    return a.request == kTsplQuery ? TSPL_ReadStatus(printer, status, flags)
                                   : uniReadRealTimeStatus(printer, a.request, status, flags);
}

inline constexpr StatusAnswer kStatusAnswers[] = {
    {"printer: all well", 1, 0x12, 1, 0},
    {"printer: drawer", 1, 0x16, 1, VELMORA_STATUS_DRAWER_OPEN},
    {"printer: offline", 1, 0x1A, 1, VELMORA_STATUS_OFFLINE},
    {"printer: every bit", 1, 0x7E, 1,
     VELMORA_STATUS_DRAWER_OPEN | VELMORA_STATUS_OFFLINE | VELMORA_STATUS_WAITING_ONLINE | VELMORA_STATUS_FEED_BUTTON},
    {"offline cause: cover", 2, 0x16, 1, VELMORA_STATUS_COVER_OPEN},
    {"offline cause: feeding", 2, 0x1A, 1, VELMORA_STATUS_PAPER_FEEDING},
    {"offline cause: paper end", 2, 0x32, 1, VELMORA_STATUS_PAPER_OUT},
    {"offline cause: error", 2, 0x52, 1, VELMORA_STATUS_ERROR},
    // 10 04 03 by the public command references: bit 2 undefined, bit 3
    // autocutter error, bit 5 unrecoverable error, bit 6 automatically
    // recoverable error (the head overheated; printing waits until it cools).
    {"error cause: none", 3, 0x12, 1, 0},
    {"error cause: bit 2 (undefined)", 3, 0x16, 1, 0},
    {"error cause: autocutter", 3, 0x1A, 1, VELMORA_STATUS_CUTTER_ERROR},
    {"error cause: unrecoverable", 3, 0x32, 1, VELMORA_STATUS_UNRECOVERABLE_ERROR},
    {"error cause: automatically recoverable", 3, 0x52, 1, VELMORA_STATUS_RECOVERABLE_ERROR},
    {"error cause: every bit", 3, 0x7E, 1,
     VELMORA_STATUS_CUTTER_ERROR | VELMORA_STATUS_UNRECOVERABLE_ERROR | VELMORA_STATUS_RECOVERABLE_ERROR},
    {"paper: plenty", 4, 0x12, 1, 0},
    {"paper: near end", 4, 0x1E, 1, VELMORA_STATUS_PAPER_NEAR_END},
    {"paper: one near-end bit", 4, 0x16, 1, VELMORA_STATUS_PAPER_NEAR_END},
    {"paper: out", 4, 0x72, 1, VELMORA_STATUS_PAPER_OUT},
    {"paper: near end and out", 4, 0x7E, 1, VELMORA_STATUS_PAPER_NEAR_END | VELMORA_STATUS_PAPER_OUT},
    {"not a status: 00", 1, 0x00, 0, 0},
    {"not a status: FF", 2, 0xFF, 0, 0},
    {"not a status: bit 0", 3, 0x13, 0, 0},
    {"not a status: bit 7", 4, 0x92, 0, 0},
    {"label: ready", kTsplQuery, 0x00, 1, 0},
    {"label: head open", kTsplQuery, 0x01, 1, VELMORA_STATUS_HEAD_OPEN},
    {"label: paper out", kTsplQuery, 0x04, 1, VELMORA_STATUS_PAPER_OUT},
    {"label: jam, no ribbon", kTsplQuery, 0x0A, 1, VELMORA_STATUS_PAPER_JAM | VELMORA_STATUS_RIBBON_OUT},
    {"label: paused, printing", kTsplQuery, 0x30, 1, VELMORA_STATUS_PAUSED | VELMORA_STATUS_PRINTING},
    {"label: every bit", kTsplQuery, 0xFF, 1,
     VELMORA_STATUS_HEAD_OPEN | VELMORA_STATUS_PAPER_JAM | VELMORA_STATUS_PAPER_OUT | VELMORA_STATUS_RIBBON_OUT |
         VELMORA_STATUS_PAUSED | VELMORA_STATUS_PRINTING | VELMORA_STATUS_COVER_OPEN | VELMORA_STATUS_OTHER_ERROR},
};

// Requests refused before anything is sent.
struct StatusRefusal {
    const char *what;
    int request;
    bool nullStatus;
};
inline constexpr StatusRefusal kStatusRefusals[] = {
    {"request 0", 0, false},         {"request 5", 5, false},  {"request -1", -1, false},
    {"request 0x101", 0x101, false}, {"null status", 1, true},
};
inline int AskRefused(int printer, const StatusRefusal &r, unsigned char *status, unsigned *flags) {
    return uniReadRealTimeStatus(printer, r.request, r.nullStatus ? nullptr : status, flags);
}

}  // namespace cases
