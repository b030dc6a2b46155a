#pragma once

// A critically or under-damped spring from 0 to 1, evaluated in closed form so
// that any moment of virtual time gives the same figure without integrating.
struct Spring
{
    double response = 0.5; // seconds of one undamped period
    double dampingFraction = 0.825;

    // Share of the way covered `seconds` after the start; may overshoot 1.
    double progress(double seconds) const;
    // The envelope has shrunk below a thousandth: the motion is over.
    bool isSettled(double seconds) const;
};
