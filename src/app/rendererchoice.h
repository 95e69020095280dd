#ifndef RENDERERCHOICE_H
#define RENDERERCHOICE_H

#include <QString>

// Qt Quick draws with OpenGL by default and ends the program where no OpenGL context can be made
// (a remote desktop, a virtual machine without 3D, an old graphics driver, the offscreen
// platform). There its software renderer is chosen instead; a renderer the user names in the
// environment is left alone.
class RendererChoice
{
public:
    // The scene graph backend to use: "software" when nothing was asked for (`requested` empty)
    // and OpenGL is missing; empty to leave Qt's own choice.
    static QString backendFor(const QString& requested, bool openGl);

    // Whether an OpenGL context can be made and used on this display.
    static bool openGlAvailable();

    // The renderer the user asked for in the environment, if any.
    static QString requestedBackend();

    // Makes the choice for this process; call after the application object exists and before
    // the first window. Returns the backend set, or empty when Qt's own choice stays.
    static QString apply();
};

#endif // RENDERERCHOICE_H
