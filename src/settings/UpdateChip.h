#pragma once

#include "design/AnimatedValue.h"

#include <QAbstractButton>

#include <optional>

// The notice that a newer version exists, lying over the bottom-left corner of
// the page area: "UPDATE 2.4 AVAILABLE" on a pale volt tint. It fades in over
// 0.2 s when a version becomes known and out when none is; a click runs the
// updater's own check, which shows what it finds.
class UpdateChip final : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int chipHeight = 24;
    static constexpr int padding = 9;
    static constexpr double fadeSeconds = 0.2;

    UpdateChip(const Clock& clock, Scheduler& scheduler, QWidget* parent = nullptr);

    // The version the chip tells of; none fades it out.
    void setVersion(const std::optional<QString>& version);
    // How far it has faded in, 0 to 1.
    qreal opacity() const { return m_opacity.value(); }
    static QString label(const QString& version);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void followOpacity();

    AnimatedValue<double> m_opacity;
};
