/*
 * Loads a text track of evenly spaced positions and orientations in a fixed order, or takes one or
 * two samples from code, and samples it at a time in seconds. read checks each header field and
 * every sample. Any failure leaves the track emptied through clear. clear, read and both
 * setSamples go through allocate, which keeps the counts equal to the vector sizes. samplePosition
 * and sampleRotation both turn a time into a sample index and fraction through locate, then blend
 * the two neighbouring samples linearly; rotations are renormalised after the blend.
 */
#include "game/animation/RigidAnimationTrack.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "game/core/Log.h"

namespace {

// Samples no file of ours comes near; a corrupt count is refused before allocating.
constexpr int kMaxSamples = 1 << 20;

// Matches a literal pattern (blanks match any run of white space, as in scanf).
bool literal(std::FILE* f, const char* pattern)
{
    // The leading blank skips white space before the pattern. %n stores the count of consumed
    // characters only if scanning gets that far, so consumed stays -1 when any character of the
    // pattern fails to match.
    char format[64];
    std::snprintf(format, sizeof(format), " %s%%n", pattern);
    int consumed = -1;
    // fscanf returns EOF when input ends or fails before anything is matched. %n adds nothing to
    // the count, so a full match returns 0.
    if (std::fscanf(f, format, &consumed) < 0)
        return false;
    return consumed >= 0;
}

// Reads "<Tag> word </Tag>" with the word bounded to 127 characters.
bool word(std::FILE* f, const char* open, const char* close, char (&out)[128])
{
    // The 128-byte buffer holds up to 127 non-blank characters plus the terminator. A longer word
    // is cut there, and its remaining characters then fail to match the closing tag.
    if (!literal(f, open) || std::fscanf(f, " %127s", out) != 1)
        return false;
    return literal(f, close);
}

// "<what> <i> is not a finite number" kept in text, for a fault pointing at it.
const char* notFinite(std::string& text, const char* what, int i)
{
    // The returned pointer points into text, so it is valid only while text lives and is not
    // assigned again. read keeps one such string for the whole call.
    text = std::string(what) + " " + std::to_string(i) + " is not a finite number";
    return text.c_str();
}

} // namespace

void RigidAnimationTrack::clear()
{
    allocate(0, 0.0f);
    repeats = false;
}

void RigidAnimationTrack::allocate(int n, float seconds)
{
    m_positions.assign(n, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    m_rotations.assign(n, D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f));
    positionCount = rotationCount = n;
    duration = seconds;
}

bool RigidAnimationTrack::read(const std::string& path)
{
    // Cleared first so that a failure to open, which returns before the final clear, also leaves
    // an empty track.
    clear();
    std::FILE* f = std::fopen(path.c_str(), "rt");
    if (!f) {
        Log::error("rigid animation %s: cannot be opened", path.c_str());
        return false;
    }
    const char* fault = nullptr;
    std::string detail;  // holds a fault's text that names a sample
    char name[128] = {};
    char repeat[128] = {};
    int n = 0;
    float seconds = 0.0f;
    // The header is read in one fixed order, and the first failing step names the fault and skips
    // the rest. The duration test !(seconds >= 0) also refuses NaN, and infinity is refused on its
    // own, so a stored duration is finite and at least 0. A duration of 0 is allowed.
    if (!literal(f, "<RigidAnimation>"))
        fault = "no <RigidAnimation>";
    else if (!word(f, "<Name>", "</Name>", name))
        fault = "bad <Name> line";
    else if (!literal(f, "<NumSamples>") || std::fscanf(f, " %d", &n) != 1 || !literal(f, "</NumSamples>"))
        fault = "bad <NumSamples> line";
    else if (n < 1 || n > kMaxSamples)
        fault = "sample count out of range";
    else if (!literal(f, "<Duration>") || std::fscanf(f, " %f", &seconds) != 1 || !literal(f, "</Duration>"))
        fault = "bad <Duration> line";
    else if (!(seconds >= 0.0f) || std::isinf(seconds))
        fault = "negative or invalid duration";
    else if (!word(f, "<Repeats>", "</Repeats>", repeat))
        fault = "bad <Repeats> line";

    if (!fault) {
        // Reached only with 1 <= n <= kMaxSamples, so the allocation is bounded and both loops
        // index inside the vectors.
        allocate(n, seconds);
        if (!literal(f, "<Position>"))
            fault = "no <Position>";
        for (int i = 0; !fault && i < n; ++i) {
            D3DXVECTOR3& p = m_positions[i];
            // Samples are read straight into the allocated vectors. Any white space separates the
            // numbers, so line breaks do not matter.
            if (std::fscanf(f, " %f %f %f", &p.x, &p.y, &p.z) != 3)
                fault = "fewer positions than samples";
            else if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                fault = notFinite(detail, "position", i);
        }
        if (!fault && (!literal(f, "</Position>") || !literal(f, "<Orientation>")))
            fault = "bad position block end";
        for (int i = 0; !fault && i < n; ++i) {
            D3DXQUATERNION& q = m_rotations[i];
            if (std::fscanf(f, " %f %f %f %f", &q.x, &q.y, &q.z, &q.w) != 4)
                fault = "fewer orientations than samples";
            else if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
                fault = notFinite(detail, "orientation", i);
            else if (q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 0.0f)
                fault = "zero orientation";
        }
        if (!fault && (!literal(f, "</Orientation>") || !literal(f, "</RigidAnimation>")))
            fault = "bad end of file";
    }
    std::fclose(f);
    // Every failure after opening ends here, with the file already closed, one logged message and
    // an empty track.
    if (fault) {
        Log::error("rigid animation %s: %s", path.c_str(), fault);
        clear();
        return false;
    }
    repeats = std::strcmp(repeat, "true") == 0; // case matters: "TRUE" does not repeat
    return true;
}

void RigidAnimationTrack::setSamples(const D3DXVECTOR3& position, const D3DXQUATERNION& rotation, float seconds)
{
    // With one sample, locate always yields index 0 and fraction 0, so this pose holds at every
    // time.
    allocate(1, seconds);
    m_positions[0] = position;
    m_rotations[0] = rotation;
}

void RigidAnimationTrack::setSamples(const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXQUATERNION& r0,
                                     const D3DXQUATERNION& r1, float seconds)
{
    allocate(2, seconds);
    m_positions[0] = p0;
    m_positions[1] = p1;
    m_rotations[0] = r0;
    m_rotations[1] = r1;
}

// Turns time into a sample index i and a fraction f in [0, 1). u = time / duration is clamped to
// [0, 1] and spread over n - 1 gaps. Example: n = 5, duration 2 and time 0.75 give u = 0.375 and s
// = 1.5, so i = 1 and f = 0.5. A time at or past the end gives i = 4 and f = 0, as does a zero
// duration with a time of at least 0.
bool RigidAnimationTrack::locate(int n, float time, int& i, float& f) const
{
    if (n < 1)
        return false;
    float u = time / duration;
    if (!(u < 1.0f)) // also 0 / 0
        u = 1.0f;
    if (u < 0.0f)
        u = 0.0f;
    const float s = static_cast<float>(n - 1) * u;
    i = static_cast<int>(std::floor(s));
    f = s - static_cast<float>(i);
    if (i >= n - 1) { // u = 1 lands on the last sample; sample n is never read
        i = n - 1;
        f = 0.0f;
    }
    return true;
}

bool RigidAnimationTrack::samplePosition(float time, D3DXVECTOR3& out) const
{
    int i;
    float f;
    if (!locate(positionCount, time, i, f))
        return false;
    // f is 0 at the last sample, the only index without a successor, so returning early here also
    // keeps i + 1 in range below.
    if (f == 0.0f) {
        out = m_positions[i];
        return true;
    }
    const D3DXVECTOR3& a = m_positions[i];
    const D3DXVECTOR3& b = m_positions[i + 1];
    out = D3DXVECTOR3(a.x * (1 - f) + b.x * f, a.y * (1 - f) + b.y * f, a.z * (1 - f) + b.z * f);
    return true;
}

bool RigidAnimationTrack::sampleRotation(float time, D3DXQUATERNION& out) const
{
    int i;
    float f;
    if (!locate(rotationCount, time, i, f))
        return false;
    D3DXQUATERNION q = m_rotations[i];
    if (f != 0.0f) {
        const D3DXQUATERNION& a = m_rotations[i];
        const D3DXQUATERNION& b = m_rotations[i + 1];
        // q and -q stand for the same rotation. When the dot product is not positive, b is blended
        // negated so the path takes the shorter arc. Example: a is the identity and b = (0, 0, 0,
        // -1), the same rotation. At f = 0.5 the plain blend would sum to zero; with the sign flip
        // q stays (0, 0, 0, 1).
        const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
        const float sb = dot > 0.0f ? f : -f; // the short way round
        q = D3DXQUATERNION(a.x * (1 - f) + b.x * sb, a.y * (1 - f) + b.y * sb, a.z * (1 - f) + b.z * sb,
                           a.w * (1 - f) + b.w * sb);
    }
    // A linear blend shortens the quaternion between samples, and file samples need not have unit
    // length, so the result is renormalised. A zero length is left as it is.
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (len > 0.0f)
        q = D3DXQUATERNION(q.x / len, q.y / len, q.z / len, q.w / len);
    out = q;
    return true;
}
