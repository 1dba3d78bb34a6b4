#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QString>

// One serial port of the system: its address for the instrument link and its USB ids, if any.
struct SerialPortEntry {
    QString name; // "/dev/ttyACM0" on Linux, "COM5" on Windows
    std::optional<int> vendor_id;
    std::optional<int> product_id;
};

// Lists the system's serial ports. The search asks the installed lister, so tests can present
// pseudo-terminals with chosen USB ids.
class PortLister {
public:
    virtual ~PortLister();
    virtual QList<SerialPortEntry> ports() const = 0;

    // The lister in use (by default the system's, through Qt SerialPort).
    static const PortLister& current();
    // Installs a lister for the life of the returned guard.
    class Scoped {
    public:
        explicit Scoped(std::shared_ptr<const PortLister> lister);
        ~Scoped();
        Scoped(const Scoped&) = delete;
        Scoped& operator=(const Scoped&) = delete;

    private:
        std::shared_ptr<const PortLister> previous_;
    };
};

class SystemPortLister : public PortLister {
public:
    QList<SerialPortEntry> ports() const override;
};

// A fixed list, for tests and tools.
class FixedPortLister : public PortLister {
public:
    explicit FixedPortLister(QList<SerialPortEntry> entries) : entries_(std::move(entries)) {}
    QList<SerialPortEntry> ports() const override { return entries_; }

private:
    QList<SerialPortEntry> entries_;
};
