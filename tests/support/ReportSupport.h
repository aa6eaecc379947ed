// SPDX-License-Identifier: GPL-3.0-or-later
// Test doubles for the printed list: a row source over a vector of rows, and a paint device that records
// what is drawn on it, page by page, in millimetres.
#pragma once

#include "core/output/DeviceRowSource.h"

#include <QFont>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QString>

#include <string>
#include <vector>

namespace testsupport {

class VectorRows : public chip::DeviceRowSource {
public:
    std::vector<chip::DeviceRow> Rows;
    std::string Version = "2.31";
    size_t RowCount() const override { return Rows.size(); }
    chip::DeviceRow Row(size_t i) const override { return Rows.at(i); }
    std::string_view VersionText() const override { return Version; }
};

// A row whose eight texts name the row: "Mfr 7", "Part 7", ..., "Type 7"; Level "L7".
inline chip::DeviceRow NumberedRow(size_t i, const std::string& prefix = "") {
    static const char* const Names[] = {"Mfr", "Part", "Pkg", "DB", "Conv", "Adp", "L", "Type"};
    chip::DeviceRow row;
    for (size_t c = 0; c < row.Text.size(); ++c)
        row.Text[c] = prefix + Names[c] + (c == chip::ColLevel ? "" : " ") + std::to_string(i);
    return row;
}

inline std::vector<chip::DeviceRow> NumberedRows(size_t count, const std::string& prefix = "") {
    std::vector<chip::DeviceRow> rows;
    for (size_t i = 0; i < count; ++i)
        rows.push_back(NumberedRow(i, prefix));
    return rows;
}

struct DrawnText {
    double X = 0; // millimetres from the paper's left edge, at the start of the text
    double Y = 0; // millimetres from the paper's top edge, at the baseline
    QString Text;
    QFont Font;
};

struct DrawnPage {
    std::vector<DrawnText> Texts;
    std::vector<QRectF> Images; // millimetres
    int Lines = 0;
    // The texts joined in drawing order, one per line, for messages.
    QString Dump() const {
        QString out;
        for (const DrawnText& t : Texts)
            out += QStringLiteral("%1,%2 %3\n").arg(t.X).arg(t.Y).arg(t.Text);
        return out;
    }
    const DrawnText* Find(const QString& text) const {
        for (const DrawnText& t : Texts)
            if (t.Text.trimmed() == text) return &t;
        return nullptr;
    }
};

// Records text items, images and lines; knows nothing of fills.
class RecordingDevice : public QPaintDevice {
public:
    static constexpr int Dpi = 300;
    std::vector<DrawnPage> Pages;

    bool NewPage() {
        Pages.emplace_back();
        return true;
    }
    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return 210 * Dpi * 10 / 254;
        case PdmHeight:
            return 297 * Dpi * 10 / 254;
        case PdmWidthMM:
            return 210;
        case PdmHeightMM:
            return 297;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return Dpi;
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(RecordingDevice& device) : QPaintEngine(AllFeatures), device_(device) {}
        bool begin(QPaintDevice*) override {
            device_.NewPage();
            return true;
        }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        Type type() const override { return User; }
        void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override { AddImage(r); }
        void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {
            AddImage(r);
        }
        void drawTextItem(const QPointF& p, const QTextItem& item) override {
            const QPointF at = state->transform().map(p);
            device_.Pages.back().Texts.push_back({Mm(at.x()), Mm(at.y()), item.text(), item.font()});
        }
        void drawLines(const QLineF*, int count) override { device_.Pages.back().Lines += count; }
        void drawRects(const QRectF*, int) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}

    private:
        static double Mm(double px) { return px * 25.4 / Dpi; }
        void AddImage(const QRectF& r) {
            device_.Pages.back().Images.push_back(
                QRectF(Mm(r.x()), Mm(r.y()), Mm(r.width()), Mm(r.height())));
        }
        RecordingDevice& device_;
    };
    mutable Engine engine_{*this};
};

} // namespace testsupport
