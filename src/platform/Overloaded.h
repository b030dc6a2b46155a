#pragma once

// One visitor for std::visit made of several lambdas, one per alternative.
template<class... Ts>
struct Overloaded : Ts...
{
    using Ts::operator()...;
};
// Spelled out for compilers without aggregate deduction (Clang before 17).
template<class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;
