#include "platform/ui/PlayerSound.h"
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace tavrel::platform {

PlayerSound::PlayerSound(QStringList folders, std::vector<Player> players)
    : folders_(std::move(folders)), players_(std::move(players)) {}

std::vector<PlayerSound::Player> PlayerSound::defaultPlayers() {
    return {{QStringLiteral("paplay"), {}},
            {QStringLiteral("pw-play"), {}},
            {QStringLiteral("aplay"), {QStringLiteral("-q")}}};
}

QString PlayerSound::locate(const QString& name) const {
    for (const QString& folder : folders_) {
        if (folder.isEmpty())
            continue;
        const QFileInfo file(QDir(folder), name);
        if (file.isFile())
            return file.absoluteFilePath();
    }
    return {};
}

void PlayerSound::play(const QString& name) {
    const QString file = locate(name);
    if (!file.isEmpty()) {
        for (const Player& player : players_) {
            const QString program = QFileInfo(player.program).isAbsolute()
                                        ? player.program
                                        : QStandardPaths::findExecutable(player.program);
            if (program.isEmpty() || !QFileInfo(program).isExecutable())
                continue;
            // Detached: the player outlives this call and nobody waits for it; its complaints
            // (no device, no sound server) go nowhere.
            QProcess process;
            process.setProgram(program);
            process.setArguments(player.arguments + QStringList{file});
            process.setStandardOutputFile(QProcess::nullDevice());
            process.setStandardErrorFile(QProcess::nullDevice());
            process.setStandardInputFile(QProcess::nullDevice());
            if (process.startDetached())
                return;
        }
    }
    QApplication::beep();
}

} // namespace tavrel::platform
