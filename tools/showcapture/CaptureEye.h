// The viewing data an eye of the capture hands to the frame code, in both
// runtimes' shapes: a pose and field of view for the ovr program, eye-to-head
// and head matrices plus a projection for the openvr program. The eye views
// use the simulated headset's own display (field of view per eye, eye
// distance) so a captured eye matches what the headset is given.
#pragma once

#include <cstdint>

#include "scene/EyeView.h"
#include "scene/OffscreenSession.h"
#include "geometry/Matrix.h"
#include "tools/showcapture/CaptureOptions.h"

namespace showcapture {

// For the eye-transform shape, the eye-to-head offset is raised to standing
// height for a headset eye, as the openvr session does.
using CaptureEye = scene::OffscreenEye;

// A headset eye (0 or 1) with the head at `head`.
CaptureEye HeadsetEye(int eye, const HeadPose& head);

// The rig itself, without eye offsets or standing height: the head's pose is
// the camera's, and the field of view is symmetric with the given horizontal
// angle and the picture's aspect ratio.
CaptureEye FlatEye(const HeadPose& head, double horizontalFovDegrees, uint32_t width, uint32_t height);

// The projection a runtime built from column vectors hands over, turned into
// row-vector form: what the openvr session's GetProjection returns.
geometry::Matrix4 RuntimeProjection(const headset::EyeFov& fov, float nearPlane, float farPlane);

// The eye images of the program being captured, width x height each: the ovr
// program's pose and field of view, its images storing the final quad's
// values unchanged; the openvr program's eye transforms and runtime
// projection, its sRGB images encoding them on write.
scene::OffscreenSession::Settings CaptureImages(Program program, uint32_t width, uint32_t height);

}  // namespace showcapture
