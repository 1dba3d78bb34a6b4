#pragma once

#include <QString>

class QFileDevice;

// Pushing written bytes through the operating system's cache to the disk. Lifetime rows must survive
// a power cut, and a flush only hands them to the kernel.
namespace DurableSync {

// Forces the open file's data to the disk. Returns false with a reason on failure.
bool syncFile(QFileDevice& file, QString* reason);

// Makes a newly created directory entry durable (the file itself can be on disk while its name is
// not). Best effort: a system without this notion reports success.
bool syncDirectory(const QString& directory, QString* reason);

} // namespace DurableSync
