// Pictures between the data files' Base64 text, byte streams and QImage.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include <QImage>
#include <QLabel>

class QToolButton;

// Decodes Data into Picture by the format its first bytes name; false with "Unrecognized picture stream" for an
// unknown signature, or with the decoder's complaint.
bool LoadPictureFromStream(QImage &Picture, const void *Data, size_t Size);
// Picture saved in Format ("png", "jpg", ...) as Base64 lines of 76 characters; empty when it cannot be saved.
std::u16string PictureToBase64(const QImage &Picture, const char *Format);
bool Base64ToPicture(std::u16string_view Text, QImage &Picture);

// The picture file chooser of the editors ("Afbeelding laden"), starting where the last one was chosen. A file that
// cannot be read as a picture is refused with a message saying so, and nothing changes. True when a picture was
// taken: Type its extension without point in lower case, Data its bytes as Base64, Picture the decoded picture.
bool ChoosePictureFile(std::u16string_view Title, std::u16string &Type, std::u16string &Data, QImage &Picture);

// The picture button of the editors: a click loads a picture (Load); its menu, also Alt+Down, loads or clears it.
void PictureButton(QToolButton *Button, const QString &Text, std::function<void()> Load, std::function<void()> Clear);

// A picture shown whole in the room it gets (proportional, never stretched out of shape), or a note that there is
// none.
class TPictureView : public QLabel {
public:
    TPictureView();
    void SetPicture(const QImage &Picture);
    const QImage &Picture() const { return FPicture; }

protected:
    void resizeEvent(QResizeEvent *Event) override;

private:
    void Scale();
    QImage FPicture;
};
