// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <string>

// A small hand-made catalogue whose every total and order the server tests know:
//
// Taobao tree: 16 女装 > 1601 连衣裙 > {160101 新品连衣裙, 160102 精选连衣裙}; 16 > 1602 T恤;
//              30 男装 > 3001 衬衫.
// Paipai tree: 3100 女装女鞋 > {310010 连衣裙, 310011 高跟鞋}; 3200 男装 > 320010 夹克.
// Sellers 100 (浙江 杭州, credit 3, online), 200 (上海, 8), 300 (广东 广州, 13), 400 (日本, 18).
// Taobao goods 1-5 in category 16 (see the table in fixture_catalogue.cpp), goods 6 and 44
// fillers (ids 11-54) in 3001: 50 Taobao goods. Paipai goods 7-10.
bool writeFixtureCatalogue(const std::string &path, std::string *error);
