// Documents, layout and the receipt markup through libvelmora.so: the
// shared table and life cycle (tests/cases/document.h).
#include <gtest/gtest.h>

#include "../cases/document.h"

TEST(LibraryDocument, EveryCaseWritesItsBytesIntoTheDocument) { cases::ExpectDocumentCases(); }

TEST(LibraryDocument, LifeCycle) { cases::ExpectDocumentLifeCycle(); }
