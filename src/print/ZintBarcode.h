#pragma once
#include <QByteArray>
#include <QColor>
#include <QString>
#include <functional>
#include <memory>

struct zint_symbol;
class QImage;

// Symbologies by zint's numbers; any other zint number may be cast in.
enum TZBType : int {
    tBARCODE_EANX = 13,
    tBARCODE_CODE128 = 20,
    tBARCODE_PDF417 = 55,
    tBARCODE_QRCODE = 58,
    tBARCODE_DATAMATRIX = 71,
};

enum class TZintRotation { r0, r90, r180, r270 };

// zint's output_options flags (BARCODE_BIND, BARCODE_BOX, ...); 0 is the empty set.
using TZintOutputOptions = int;

// The settings of one barcode and the zint symbol record that encodes it. Data, scale, rotation
// and the stacked flag live here; every other setting is written straight into the symbol.
// Every setter except those of Option1 to Option3 calls the change callback.
class TZintBarcode {
  public:
    using ChangeCallback = std::function<void()>;

    TZintBarcode(); // throws AppError when zint cannot make a symbol
    ~TZintBarcode();
    TZintBarcode(const TZintBarcode&) = delete;
    TZintBarcode& operator=(const TZintBarcode&) = delete;

    // Copies every setting of `other` and calls the change callback once at the end.
    void Assign(const TZintBarcode& other);

    void SetOnChanged(ChangeCallback callback) { onChanged_ = std::move(callback); }

    TZBType BarcodeType() const;
    void SetBarcodeType(TZBType type);
    QString Data() const { return QString::fromUtf8(data_); }
    const QByteArray& DataUtf8() const { return data_; }
    // When the change callback fails, the previous data comes back and the failure goes on.
    void SetData(const QString& text);
    float Scale() const { return scale_; }
    void SetScale(float scale);
    int Height() const;
    void SetHeight(int height);
    int BorderWidth() const;
    void SetBorderWidth(int width);
    TZintOutputOptions OutputOptions() const;
    void SetOutputOptions(TZintOutputOptions options);
    QColor FGColor() const;
    void SetFGColor(const QColor& colour);
    QColor BGColor() const;
    void SetBGColor(const QColor& colour);
    int Option1() const;
    void SetOption1(int value);
    int Option2() const;
    void SetOption2(int value);
    int Option3() const;
    void SetOption3(int value);
    TZintRotation Rotation() const { return rotation_; }
    void SetRotation(TZintRotation rotation);
    QString Primary() const;
    void SetPrimary(const QString& primary);
    bool ShowHumanReadableText() const;
    void SetShowHumanReadableText(bool show);
    bool Stacked() const { return stacked_; }
    void SetStacked(bool stacked);
    // GS1 mode: the data is a marking code of GS1 element strings, group separators between
    // them; it is encoded with FNC1 first and FNC1 as separator (a scanner reports "]d2").
    // Off (the default): the data as it stands, a group separator as a data byte ("]d1").
    // Unlike the other setters it renders nothing by itself: it takes effect at the next encoding.
    bool GS1() const { return gs1_; }
    void SetGS1(bool gs1);

    // Encodes the data into the symbol's raster; fails with zint's error text.
    void EncodeNow();
    // Encodes, then copies the raster into `target` as a 24-bit picture sized by the scale.
    // `target` is left alone when encoding fails.
    void GetBarcode(QImage& target);

    // Fails with zint's error text for zint's error results; warnings count as success.
    void CheckForError(int result) const;
    QString ErrorTextFromSymbol() const;

    const zint_symbol& Symbol() const { return *symbol_; }

  private:
    struct SymbolDeleter {
        void operator()(zint_symbol* symbol) const;
    };

    void Changed();
    int Angle() const;

    std::unique_ptr<zint_symbol, SymbolDeleter> symbol_;
    QByteArray data_;
    float scale_ = 1.0f;
    TZintRotation rotation_ = TZintRotation::r0;
    bool stacked_ = false;
    bool gs1_ = false;
    ChangeCallback onChanged_;
};
