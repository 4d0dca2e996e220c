// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QObject>
#include <QString>
#include <QVector>
#include <functional>

#include "devices/qva/qva_update_mode.h"

namespace kv {

class TModbusConnectionHandler;

// Transfers a QVA firmware image over Modbus, block by block, the device telling which
// block it wants next. No widgets: the dialog shows what the events report.
class TQVASoftwareTransfer {
 public:
  static constexpr int kBlockWords = qva::kBlockWords;
  static constexpr quint16 kBlockWriteRegister = qva::kBlockWriteRegister;
  static constexpr quint16 kReplyReadRegister = 0;
  static constexpr int kReplyReadCount = 7;
  // The QVA answers this as the next block when it already runs the image.
  static constexpr quint16 kAlreadyRunning = qva::kAlreadyRunning;

  explicit TQVASoftwareTransfer(TModbusConnectionHandler* link) : FLink(link) {}

  // Reads the image as big-endian words; false with the user's message when the file
  // is missing or has an odd number of bytes.
  bool LoadFile(const QString& fileName, QString* error);
  // The same from bytes in memory.
  bool LoadBytes(const QByteArray& bytes, QString* error);
  const QVector<quint16>& FileWords() const { return FFileWords; }
  int NumBlocks() const { return (FFileWords.size() + kBlockWords - 1) / kBlockWords; }
  // The register values of block b (1-based): 0, b, 0, 0, 0, n, then the n data words.
  QVector<quint16> BlockValues(int block) const;

  // Loads the file, prepares, transfers and reports; true when the device took the image.
  bool Execute(const QString& fileName);
  // Puts the device into update mode: the update-mode command, high word first, to
  // registers 200 and 201 (service access must have been obtained before).
  bool WriteUpdateModeCommand();
  // Leaves update mode: two zero words to registers 200 and 201.
  bool ResetUpdateMode();
  bool IsUpdated() const { return FIsUpdated; }

  // Sets the device into update mode (service access, operation manual, the update-mode
  // command); false stops the update.
  std::function<bool()> OnPrepareDeviceSoftwareUpdate;
  // Called after a failed transfer so the device leaves update mode.
  std::function<void()> OnResetDeviceSoftwareMode;
  std::function<void(int done, int total)> OnProgress;
  std::function<void(const QString& text)> OnStatus;
  std::function<void(const QString& text)> OnError;
  std::function<void(const QString& text)> OnInformation;
  // How long the device is given to take the image after the last block.
  int PostTransferWaitMs = 30000;
  int TransactionTimeoutMs = 10000;

  // What each block transaction did, for tests and logs: the block sent and the block
  // the device asked for next (0 for a failed reply).
  struct TStep {
    int Block;
    int NextBlock;
  };
  const QVector<TStep>& Steps() const { return FSteps; }

 private:
  bool Transfer();
  bool WriteUpdateModeWords(quint16 high, quint16 low);
  bool SendBlock(int block, int& nextBlock, bool& failed);

  TModbusConnectionHandler* FLink;
  QVector<quint16> FFileWords;
  QVector<TStep> FSteps;
  bool FIsUpdated = false;
};

}  // namespace kv
