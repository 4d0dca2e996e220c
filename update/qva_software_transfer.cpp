// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/qva_software_transfer.h"
#include "model/translate_qt.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <memory>

#include "base/translate.h"
#include "modbus/modbus_connection_handler.h"
#include "modbus/transaction_wait.h"

namespace kv {

namespace {

// Runs the event loop for a while without blocking the window.
void Pause(int ms) {
  if (ms <= 0) return;
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}
}  // namespace

// Cleared first so that a rejected file leaves no words of an earlier image behind.
bool TQVASoftwareTransfer::LoadBytes(const QByteArray& bytes, QString* error) {
  FFileWords.clear();
  if (bytes.size() % 2 != 0) {
    if (error) *error = TrQ("Incorrect format of device software file");
    return false;
  }
  FFileWords.reserve(bytes.size() / 2);
  for (int i = 0; i + 1 < bytes.size(); i += 2)
    FFileWords.append(quint16((quint8(bytes[i]) << 8) | quint8(bytes[i + 1])));
  return true;
}

bool TQVASoftwareTransfer::LoadFile(const QString& fileName, QString* error) {
  QFile f(fileName);
  if (fileName.trimmed().isEmpty() || !QFileInfo(fileName).isFile() || !f.open(QIODevice::ReadOnly)) {
    if (error) *error = TrQ("Could not find selected device software file");
    return false;
  }
  // Firmware images are small; anything this large is not one.
  if (f.size() > 64 * 1024 * 1024) {
    if (error) *error = TrQ("Incorrect format of device software file");
    return false;
  }
  return LoadBytes(f.readAll(), error);
}

QVector<quint16> TQVASoftwareTransfer::BlockValues(int block) const {
  // Blocks are 1-based. If blocks were 100 words long, a 250-word image would make block 3 cover
  // words 200 to 249 with n = 50. A block past the end gives n = 0 and only the six header values.
  int from = (block - 1) * kBlockWords;
  int to = std::min<int>(FFileWords.size(), block * kBlockWords);
  int n = std::max(0, to - from);
  QVector<quint16> v{0, quint16(block), 0, 0, 0, quint16(n)};
  for (int i = from; i < to; ++i) v.append(FFileWords[i]);
  return v;
}

bool TQVASoftwareTransfer::SendBlock(int block, int& nextBlock, bool& failed) {
  // Shared with the request: a reply that comes after the wait gave up lands here and
  // changes nothing the transfer still looks at.
  struct TState {
    bool Done = false;
    TModbusReply Reply = mrNoReply;
    int Next = 0;
  };
  auto state = std::make_shared<TState>();
  FLink->ReadWriteMultipleRegisters(
      kReplyReadRegister, kReplyReadCount, kBlockWriteRegister, BlockValues(block),
      [state](const TTransactionInfo& info, const QVector<quint16>&, int, quint16, const QVector<quint16>& read, int,
              quint16) {
        state->Reply = info.Reply;
        // The block the device wants next is the second of the seven registers read back from
        // register 0. A failed or short reply counts as 0.
        state->Next = (info.Reply == mrSuccess && read.size() > 1) ? read[1] : 0;
        state->Done = true;
      });
  // The predicate returns how many replies are still pending, so the wait ends when the reply has
  // arrived or the timeout has passed.
  WaitForTransactionsToFinish(*FLink, [state] { return state->Done ? 0 : 1; }, TransactionTimeoutMs);
  const TState seen = *state;
  nextBlock = seen.Done ? seen.Next : 0;
  // A timeout and a reply other than success are both failures. The caller then decides whether a
  // failure on the last block still counts.
  failed = !seen.Done || seen.Reply != mrSuccess;
  return seen.Done;
}

bool TQVASoftwareTransfer::Transfer() {
  const int total = NumBlocks();
  if (OnProgress) OnProgress(0, total);
  FSteps.clear();
  // A device that keeps asking for blocks without end must not hang the window.
  const int maxTransactions = total * 4 + 16;
  int block = 1;
  for (int sent = 0; sent < maxTransactions; ++sent) {
    int next = 0;
    bool failed = false;
    SendBlock(block, next, failed);
    // Recorded before the outcome is judged, so Steps also shows the transaction that ended the
    // transfer.
    FSteps.append({block, next});
    if (OnProgress) OnProgress(block, total);
    bool last = block == total;
    // The order of the checks matters. A failure is judged first, then the already-running answer,
    // and only then the last block, so a device that reports the same image on the last block
    // still returns false.
    if (failed) {
      // The QVA may restart before it answers the last block over TCP.
      if (last && FLink->ModbusConnectionType() == mctTCPIP) return true;
      if (OnError) OnError(TrQ("Error transferring device software"));
      return false;
    }
    // A device that already runs this image says so even for the last block.
    if (next == kAlreadyRunning) {
      if (OnInformation) OnInformation(TrQ("Existing device software is equal to new device software"));
      return false;
    }
    if (last) return true;
    // A successful reply that names block 0 gives the loop nowhere to go.
    if (next == 0) {
      if (OnError) OnError(TrQ("Error transferring device software"));
      return false;
    }
    if (next > total) {
      if (OnError) OnError(TrQ("Error transferring device software"));
      return false;
    }
    block = next;
  }
  if (OnError) OnError(TrQ("Error transferring device software"));
  return false;
}

bool TQVASoftwareTransfer::Execute(const QString& fileName) {
  FIsUpdated = false;
  QString error;
  if (!LoadFile(fileName, &error)) {
    if (OnError) OnError(error);
    return false;
  }
  // A zero-byte file passes LoadFile but has no blocks to send.
  if (FFileWords.isEmpty()) {
    if (OnError) OnError(TrQ("Incorrect format of device software file"));
    return false;
  }
  // Without a prepare handler, the transfer starts at once.
  if (OnPrepareDeviceSoftwareUpdate && !OnPrepareDeviceSoftwareUpdate()) return false;
  QElapsedTimer started;
  started.start();
  bool ok = Transfer();
  qint64 secs = started.elapsed() / 1000;
  if (OnStatus)
    OnStatus(TrQ("Duration (mm:ss) =") + QLatin1Char(' ') +
             QStringLiteral("%1:%2").arg(secs / 60, 2, 10, QLatin1Char('0')).arg(secs % 60, 2, 10, QLatin1Char('0')));
  if (ok) {
    if (OnStatus) OnStatus(TrQ("Done updating the QVA device software. Waiting for QVA to update"));
    Pause(PostTransferWaitMs);
    if (OnStatus) OnStatus(TrQ("Done updating the QVA device software. You can now close this dialog"));
    FIsUpdated = true;
  } else if (OnResetDeviceSoftwareMode) {
    OnResetDeviceSoftwareMode();
  }
  return ok;
}

bool TQVASoftwareTransfer::WriteUpdateModeWords(quint16 high, quint16 low) {
  struct TState {
    bool Done = false;
    bool Ok = false;
  };
  auto state = std::make_shared<TState>();
  FLink->WriteMultipleRegisters(qva::kUpdateModeRegister, QVector<quint16>{high, low},
                                [state](const TTransactionInfo& info, const QVector<quint16>&, int, quint16) {
                                  state->Ok = info.Reply == mrSuccess;
                                  state->Done = true;
                                });
  WaitForTransactionsToFinish(*FLink, [state] { return state->Done ? 0 : 1; }, TransactionTimeoutMs);
  return state->Done && state->Ok;
}

bool TQVASoftwareTransfer::WriteUpdateModeCommand() {
  // The 32-bit command is split into two registers, the high 16 bits first.
  return WriteUpdateModeWords(quint16(qva::kUpdateModeCommand >> 16), quint16(qva::kUpdateModeCommand & 0xFFFF));
}

bool TQVASoftwareTransfer::ResetUpdateMode() { return WriteUpdateModeWords(0, 0); }

}  // namespace kv
